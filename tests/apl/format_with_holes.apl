CLEAR WS
      ⍝ Monadic format with holes in the heap, with room above the heap top or only once the holes are closed, and in a nearly full workspace: the same text, or WS FULL at the same fill
      ∇R←K TRY X;W;H
[1] H←HOLE⍴0.5 ⋄ W←(⎕WA-8192+K)⍴' ' ⋄ H←0 ⋄ R←⍕X
[2] ∇
      ∇R←X SWEEP KS;K;T
[1] R←⍬ ⋄ T←⍕X
[2] L:→(0=⍴KS)/0 ⋄ K←↑KS ⋄ KS←1↓KS ⋄ R←R,T≡'0' ⎕EA 'K TRY X' ⋄ →L
[3] ∇
      HOLE←0
      3.5 SWEEP (10×⍳40),500 1000
0 0 0 0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
|      1 1
      HOLE←60
      3.5 SWEEP (10×⍳40),500 1000
0 0 0 0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
|      1 1
      (2 3⍴1.25 ¯7 1E100 0 22 3) SWEEP (20×⍳30),1000×⍳4
0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      HOLE←600
      (2 3⍴1.25 ¯7 1E100 0 22 3) SWEEP (20×⍳30),1000×⍳4
0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      (1 0 1 1,60⍴0) SWEEP (20×⍳30),5000×⍳6
0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      (2 2 2⍴⍳8) SWEEP (20×⍳30),1000×⍳4
0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      ⍝ Empty arguments
      (0 3⍴0) SWEEP 10×⍳20
0 0 0 0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      ⍬ SWEEP 10×⍳20
0 0 0 0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      ⍝ The text itself, formatted just after a hole was made
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍕1.5 ¯2 1E¯7
1.5 ¯2 1E¯7
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍕3 2⍴1.5 ¯2 1E¯7 100 0 1
 1.500000000E0      ¯2
 1.000000000E¯7    100
 0.000000000E0       1
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍴⍕2 3 4⍴⍳24
2 3 11
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍕(1 2)(3 'x')
1 2  3 x
      ⍝ WS FULL with its caret in a workspace too full for the text
      W←(⎕WA-300)⍴' '
      V←⍕100⍴3.5
WS FULL
|      V←⍕100⍴3.5
|            ^
      )RESET
      ⎕EX 'W'
1
      ⍝ A nested argument whose result finds no room while a function runs: WS FULL, and the workspace stays sound
      HOLE←0
      (1 'ab' (2 2⍴⍳4)) SWEEP 40×⍳20
0 0 0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      HOLE←60
      (1 'ab' (2 2⍴⍳4)) SWEEP 40×⍳20
0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      HOLE←0
      R←100 TRY 1 'ab' (2 2⍴⍳4)
WS FULL
TRY[1] H←HOLE⍴0.5 ⋄ W←(⎕WA-8192+K)⍴' ' ⋄ H←0 ⋄ R←⍕X
|                                                 ^
      )RESET
      R←⍕1 'ab' (2 2⍴⍳4)
      ⍴R
2 11
      

CLEAR WS
      ⍝ Items appended in place, then replaced through pick, selective and indexed assignment by longer, shorter and other-type items; each result against the general catenation
      ∇R←SAME V;G
[1] G←((⍴⍴V)⍴0)↓V
[2] R←(V≡G),((⎕DR¨,V)≡⎕DR¨,G),(4 ⎕AT 'V')≡4 ⎕AT 'G'
[3] ∇
      V←'ab' 'cd' ⋄ V←V,⊂'ef' ⋄ V←V,⊂1 2 ⋄ (2⊃V)←'a much longer item' ⋄ V ⋄ SAME V
ab a much longer item ef  1 2
1 1 1
      V←V,⊂'gh' ⋄ (1↑V)←⊂'Q' ⋄ V←V,⊂'ij' ⋄ V ⋄ SAME V
Q a much longer item ef  1 2  gh ij
1 1 1
      V←V,⊂⍳3 ⋄ (¯1↑V)←⊂'zz' 'yy' ⋄ V←V,5 ⋄ V ⋄ SAME V
Q a much longer item ef  1 2  gh ij zz yy  5
1 1 1
      V[1]←⊂V ⋄ V←V,⊂'k' ⋄ SAME V ⋄ ≡V
1 1 1
4
      V←'ab' 'cd' ⋄ V←V,⊂'ef' ⋄ V←V,⊂(1 2)(3 4) ⋄ V[4]←⊂'short' ⋄ V←V,⊂'x' ⋄ V ⋄ SAME V
ab cd ef short x
1 1 1
      V←'ab' 'cd' ⋄ V←V,⊂'ef' ⋄ V←V,⊂1 ⋄ V[4]←2.5 ⋄ V←V,⊂'x' ⋄ V ⋄ SAME V
ab cd ef 2.5 x
1 1 1
      V←'ab' 'cd' ⋄ V←V,⊂'ef' ⋄ V←V,0 ⋄ V[4]←⊂'abcdefgh' ⋄ V←V,⊂'x' ⋄ V ⋄ SAME V
ab cd ef abcdefgh x
1 1 1
      ⍝ A grown vector appended to itself, enclosed in itself, reversed, and a copy changed apart
      V←'ab' 'cd' ⋄ V←V,⊂'ef' ⋄ V←V,V ⋄ V←V,⊂V ⋄ ⍴V ⋄ ≡V ⋄ SAME V
7
3
1 1 1
      V←'ab' 'cd' ⋄ V←V,⊂'ef' ⋄ V←V,(⊂'gh'),V ⋄ V ⋄ SAME V
ab cd ef gh ab cd ef
1 1 1
      V←'ab' 'cd' ⋄ V←V,⊂'ef' ⋄ V←⌽V ⋄ V←V,⊂'x' ⋄ V ⋄ SAME V
ef cd ab x
1 1 1
      V←1 2⍴'ab' 'cd' ⋄ V←V⍪'ef' 'gh' ⋄ V←V⍪V ⋄ V ⋄ SAME V
ab cd
ef gh
ab cd
ef gh
1 1 1
      V←'ab' 'cd' ⋄ V←V,⊂'ef' ⋄ W←V ⋄ W[1]←⊂'QQQQQQQ' ⋄ W←W,⊂'w' ⋄ V ⋄ W ⋄ SAME W ⋄ SAME V
ab cd ef
QQQQQQQ cd ef w
1 1 1
1 1 1
      ⍝ An item picked out of a grown vector keeps its value when the vector grows on
      V←(1 2)(3 4) ⋄ X←1⊃V ⋄ V←V,⊂X ⋄ V←V,⊂X ⋄ X←0 ⋄ V ⋄ SAME V
1 2  3 4  1 2  1 2
1 1 1
      ⍝ Growth that fills the workspace stops with WS FULL; the vector is whole and grows again once there is room
      ∇Z←FILL;I
[1] Z←'ab' 'cd'
[2] I←0
[3] :Repeat
[4] Z←Z,⊂I⍴'x'
[5] I←I+1
[6] :Until 0
[7] ∇
      B←(⎕WA-3000000)⍴' '
      FILL
WS FULL
FILL[4]   Z←Z,⊂I⍴'x'
|             ^
      ⎕EX 'B'
1
      (⍴Z)=I+2
1
      Z≡0↓Z
1
      (2↓Z)≡(¯1+⍳I)⍴¨'x'
1
      Z←Z,⊂'y' ⋄ ¯1↑Z ⋄ SAME Z
y
1 1 1
      )RESET
      ∇Z←FILLS;I
[1] Z←'ab' 'cd'
[2] I←0
[3] :Repeat
[4] Z←Z,I
[5] I←I+1
[6] :Until 0
[7] ∇
      B←(⎕WA-2000000)⍴' '
      FILLS
WS FULL
FILLS[4]   Z←Z,I
|              ^
      ⎕EX 'B'
1
      (2↓Z)≡¯1+⍳I
1
      SAME Z
1 1 1
      )RESET
      ⍝ A variable given another's value while its old value is bound to an argument of a running function: the argument keeps the old value
      ∇R←F W
[1] X←Y
[2] R←W
[3] ∇
      X←1 2 3 ⋄ Y←4 5 6 ⋄ F X ⋄ X
1 2 3
4 5 6
      X←7 ⋄ Y←8 ⋄ F X ⋄ X
7
8
      X←'abc' ⋄ Y←'def' ⋄ F X
abc
      ∇R←A G W
[1] X←Y
[2] R←A W
[3] ∇
      X←1 2 3 ⋄ Y←4 5 6 ⋄ X G X
1 2 3  1 2 3
      ∇R←K W
[1] R←W
[2] Y←9 9 9
[3] ∇
      X←1 2 3 ⋄ Y←4 5 6 ⋄ X←K Y ⋄ X ⋄ Y
4 5 6
9 9 9
      X←1 2 3 ⋄ Y←4 5 6 ⋄ X (X←Y)
4 5 6  4 5 6
      X←1 ⋄ Y←2 ⋄ X+X←Y
4
      ⍝ A looping function suspended is fixed anew; it resumes in its loop with the new lines
      ∇R←LOOP N;I
[1] R←0 ⋄ I←0
[2] :While I<N
[3] R←R+I
[4] I←I+1
[5] :If I=3 ⋄ ÷0 ⋄ :EndIf
[6] :EndWhile
[7] ∇
      LOOP 5
DOMAIN ERROR
LOOP[5]   :If I=3 ⋄ ÷0 ⋄ :EndIf
|                    ^
      ⎕FX 'R←LOOP N;I' 'R←0 ⋄ I←0' ':While I<N' 'R←R+I×100' 'I←I+1' ':EndWhile'
LOOP
      →⎕LC
703
      LOOP 5
1000
      )SI
      

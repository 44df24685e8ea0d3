CLEAR WS
      ⍝ Controlled text whose result finds no room gives WS FULL and keeps the value it made only until the next controlled text ends: rooms swept from too small to large enough end in success, with the value assigned, in a workspace whose heap compacts cleanly
      ∇R←K TRY X;W
[1] W←(⎕WA-8192+K)⍴' ' ⋄ R←F X
[2] ∇
      ∇R←X SWEEP KS;K;T
[1] T←F X ⋄ R←⍬
[2] L:→(0=⍴KS)/0 ⋄ K←↑KS ⋄ KS←1↓KS ⋄ R←R,T≡'0' ⎕EA 'K TRY X' ⋄ →L
[3] ∇
      X←⎕FX 'R←F X' 'R←2 ⎕TF X'
      S←'Z←(1 2)(3 (4 5))' SWEEP 16×¯1+⍳120
      (∨/~S),¯1↑S
1 1
      Z
1 2  3  4 5
      W←(⎕WA-1000)⍴' ' ⋄ ⍴⍴W
1
      W←0
      X←⎕FX 'R←F X' 'R←⎕EC X'
      S←'(1 2)(3 (4 5))' SWEEP 16×¯1+⍳120
      (∨/~S),¯1↑S
1 1
      W←(⎕WA-1000)⍴' ' ⋄ ⍴⍴W
1
      

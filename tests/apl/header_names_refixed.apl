CLEAR WS
      ⍝ The editor changes a header between calls: the new names are localised
      A←'ga' ⋄ B←'gb' ⋄ X←'gx' ⋄ Y←'gy'
      ⎕FX 'R←F X;A' 'A←10' 'R←X+A'
F
      F 1
11
      ∇F[0]R←F Y;B
[1] B←20
[2] R←Y+B
[3] ∇
      F 1
21
      A B X Y
ga gb gx gy
      ⍝ )COPY and )LOAD bring back an older header
      ⎕FX 'R←F X;A' 'A←1' 'R←X+A'
F
      )SAVE ./HDRWS
~[-0-9/.:]+ [-0-9/.:]+
      ⎕FX 'Z←Y F X;B;C' 'B←C←X' 'Z←Y×B'
F
      2 F 5
10
      )COPY ./HDRWS F
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      F 5
6
      A B
ga gb
      ⎕FX 'R←F N;T;U;V' 'T←U←V←N' 'R←T+U+V'
F
      F 2
6
      )LOAD ./HDRWS
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      F 5
6
      A B X Y
ga gb gx gy
      ⍝ A suspended function fixed anew with other names damages its level, and is then called with its new names
      ⎕FX 'R←H N;P' 'P←N' 'R←P÷0'
H
      H 4
DOMAIN ERROR
H[2] R←P÷0
|        ^
      ⎕FX 'R←H M;Q' 'Q←M' 'R←Q×2'
SI DAMAGE
H
      )RESET
      H 3
6
      ⍝ A function a called function tries to fix anew while it runs
      ⎕FX 'R←OUTER N;A' 'A←N' 'R←INNER A' 'R←R,A'
OUTER
      ⎕FX 'R←INNER N' 'R←⎕FX ''R←OUTER M;B'' ''R←M'''
INNER
      OUTER 2
1 2
      OUTER 2
1 2
      ⍝ A name made a variable, then a function with other names
      ⎕EX 'H'
1
      H←7
      H
7
      ⎕EX 'H'
1
      ⎕FX 'R←H K;W' 'W←K' 'R←W-1'
H
      H 9
8
      ⍝ A function that fixes a local function of its own name with another header
      ⎕FX 'R←G X;G' '⎕FX ''R←L G Y;Z'' ''Z←Y'' ''R←L×Z''' 'R←3 G X'
G
      G 4
G
12
      ⎕FX 'R←G2 X;G' 'G←X' 'R←G+1'
G2
      G2 5
6
      ⎕NC 'G'
3
      ⍝ Functions expunged and fixed in turn, each called between
      ⎕EX 2 1⍴'FG'
1 1
      ⎕FX 'R←F A;B' 'B←A' 'R←B+100'
F
      F 1
101
      ⎕EX 'F'
1
      ⎕FX 'R←F B;A;C' 'A←B' 'C←A' 'R←C+200'
F
      F 1
201
      ⎕NC 3 1⍴'ABC'
2 2 0
      ⍝ Labels that move between definitions
      ⎕FX 'R←K N' 'R←0' 'L1:R←R+1' '→(R<N)/L1'
K
      K 3
3
      ⎕FX 'R←K N;L1' 'R←10' 'L1←5' 'L2:R←R+L1' '→(R<N)/L2'
K
      K 30
30
      ⎕NC 2 2⍴'L1L2'
0 0
      ⍝ System names localised by one definition and not the next
      ⎕FX 'R←S X;⎕IO' '⎕IO←0' 'R←⍳X'
S
      S 3
0 1 2
      ⎕FX 'R←S X' 'R←⍳X'
S
      S 3
1 2 3
      ⎕IO
1
      

CLEAR WS
      ⍝ A call that returns leaves its last line's copy with the level it returns to, and the next call from there takes it: levels that keep a copy are suspended, saved, resumed and cleared
      ∇R←H N
[1] R←N×2
[2] ∇
      ∇R←G N
[1] R←(H N)+H N+1
[2] R←R÷N-1
[3] R←R,H 5
[4] ∇
      G 3
7 10
      G 1
DOMAIN ERROR
G[2] R←R÷N-1
|        ^
      )SI
G[2] *
      )SAVE CALLWS
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      )LOAD CALLWS
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )SI
G[2] *
      N←2
      →⎕LC
6 10
      ⍝ A level cleared while it keeps a copy gives it back
      G 1
DOMAIN ERROR
G[2] R←R÷N-1
|        ^
      )SIC
      )SI
      ⍝ An operator fills the slot the copy is kept in with its operand: it keeps none, and calls made from it or to it run as before
      ∇R←(F TWICE) N
[1] R←F F N
[2] ∇
      H TWICE 3
12
      ∇R←K N
[1] R←(H TWICE N)+H N
[2] R←R+(H TWICE N)+H N
[3] ∇
      K 1
12
      ⍝ Niladic and dyadic functions among them
      ∇R←NIL
[1] R←H 1
[2] ∇
      ∇R←A DY B
[1] R←(H A)+NIL+H B
[2] ∇
      (H 1)+2 DY NIL
12
      ⍝ Executed text between a function and the functions it calls
      ∇R←E N
[1] R←⍎'(H N)+H N'
[2] R←R+H N
[3] ∇
      E 2
12
      ⍝ A stop and a trace on the first line of a function called after another returned
      1 ⎕STOP 'H'
1
      G 3
H[1]
      →⎕LC
H[1]
      →⎕LC
H[1]
      →⎕LC
7 10
      0 ⎕STOP 'H'

      1 ⎕TRACE 'H'
1
      G 3
H[1] 8
H[1] 6
H[1] 10
7 10
      0 ⎕TRACE 'H'

      ⍝ An error on the first line of a function whose copy was kept by its caller
      ∇R←G2 N
[1] R←(H N)+H 3
[2] ∇
      G2 'a'
DOMAIN ERROR
H[1] R←N×2
|        ^
      )SI
H[1] *
G2[1]
      )SIC
      ⍝ Copies of long and short lines handed between functions in turn
      ∇R←LONG N
[1] R←N+⍴'a line much longer than any line of the functions it calls, so that the copy it leaves is large'
[2] ∇
      ∇R←SHORT N
[1] R←N
[2] ∇
      ∇R←BOTH N
[1] R←(SHORT N)+(LONG N)+SHORT N
[2] R←R+LONG SHORT N
[3] ∇
      BOTH 1
194
      ⍝ A recursion that calls another function at each level before going deeper
      ∇R←DEEP N
[1] R←H N
[2] →(N≤0)/0
[3] R←R+DEEP N-1
[4] ∇
      DEEP 50
2550
      ⍝ The copy handed to a call's first line is given back before the holes the calling line left are closed there, and the workspace keeps its room
      ⎕FX 'R←P N' 'R←N+1'
P
      ⎕FX 'R←Q N' 'R←(P 0×+/N+⍳900)+P N+1'
Q
      W←⎕WA
      +/Q¨⍳300
46050
      W-⎕WA
32
      )OFF

CLEAR WS
      ⍝ A function's first line starts within the call: an error there, its report and the names it shadowed
      ∇R←F N
[1] R←N÷N-1
[2] ∇
      ∇R←G N;X
[1] L1:X←'local'
[2] R←F N
[3] ∇
      X←'global'
      N←'outer N'
      R←'outer R'
      G 1
DOMAIN ERROR
F[1] R←N÷N-1
|        ^
      )SI
F[1] *
G[2]
      X N R
VALUE ERROR
|      X N R
|          ^
      )SIC
      X N R
global outer N outer R
      ⍝ A function with no lines returns at once
      ∇Z←EMPTY Y
[1] ∇
      EMPTY 1
      ⍴EMPTY 1
VALUE ERROR
|      ⍴EMPTY 1
|      ^
      ⍝ Niladic, monadic and operator calls, and recursion
      ∇R←NIL
[1] R←10
[2] ∇
      NIL+F 2
12
      ∇R←(OP SELF) A
[1] R←OP A
[2] ∇
      - SELF 3
¯3
      ∇R←FIB N
[1] →2+N<2
[2] R←(FIB N-1)+FIB N-2 ⋄ →0
[3] R←N
[4] ∇
      FIB¨⍳10
1 1 2 3 5 8 13 21 34 55
      ⍝ A stop and a trace on the first line, and resuming
      1 ⎕STOP 'F'
1
      G 2
F[1]
      )SI
F[1] *
G[2]
      →⎕LC
2
      0 ⎕STOP 'F'

      1 ⎕TRACE 'F'
1
      F 3
F[1] 1.5
1.5
      0 ⎕TRACE 'F'

      ⍝ A suspended function redefined, then resumed
      G 1
DOMAIN ERROR
F[1] R←N÷N-1
|        ^
      ∇F[1]R←N÷N+1∇
      →⎕LC
0.5
      )SI
      N R X
outer N outer R global
      

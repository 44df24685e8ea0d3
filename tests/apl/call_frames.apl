CLEAR WS
      ⍝ A niladic function's result is read like a value; one without a result leaves none
      ∇R←NIL
[1] R←42
[2] ∇
      1+NIL
43
      NIL×NIL
1764
      ∇NORES
[1] X←7
[2] ∇
      NORES
      X
7
      Y←NORES
VALUE ERROR
|      Y←NORES
|      ^
      ⍝ An ambivalent function called with one argument has no left argument
      ∇R←A AMB B
[1] R←(⎕NC 'A'),B
[2] ∇
      AMB 1
0 1
      5 AMB 2
2 2
      ⍝ A dyadic call of a monadic function
      ∇R←MON B
[1] R←B
[2] ∇
      1 MON 2
VALENCE ERROR
|      1 MON 2
|        ^
      ⍝ A function that localises its own name still runs, and the name comes back
      ∇R←SELF N;SELF
[1] R←⎕NC 'SELF'
[2] SELF←N×2
[3] R←R,SELF
[4] ∇
      SELF 5
0 10
      SELF SELF 6
0 0 24
      ⎕NC 'SELF'
3
      ⍝ Localised system variables come back at the return, and after an error
      ∇R←IO N;⎕IO;⎕CT
[1] ⎕IO←0 ⋄ ⎕CT←0
[2] R←⍳N
[3] R←R,÷N
[4] ∇
      IO 3
0 1 2 0.3333333333
      ⎕IO ⎕CT
1 3E¯15
      IO 0
DOMAIN ERROR
IO[3] R←R,÷N
|          ^
      ⎕IO ⎕CT
0 0
      )RESET
      ⎕IO ⎕CT
1 3E¯15
      ⍝ Globals named like arguments, results and locals keep their values through deep calls
      R←'r' ⋄ N←'n' ⋄ T←'t'
      ∇R←DEPTH N;T
[1] T←N
[2] →(N=0)/4
[3] R←1+DEPTH N-1 ⋄ →0
[4] R←T
[5] ∇
      DEPTH 2000
2000
      R N T
rnt
      ⍝ A result set only on some paths
      ∇R←HALF N
[1] →(N<0)/0
[2] R←N÷2
[3] ∇
      HALF 4
2
      1+HALF ¯4
VALUE ERROR
|      1+HALF ¯4
|       ^
      ⍝ Suspended levels: ⎕SI and ⎕LC, a redefinition and an erasure while suspended
      ∇R←DEEP N
[1] →(N=0)/3
[2] R←N+DEEP N-1 ⋄ →0
[3] R←1÷Z
[4] ∇
      Z←0
      DEEP 3
DOMAIN ERROR
DEEP[3] R←1÷Z
|           ^
      ⎕SI
DEEP[3] *
DEEP[2]
DEEP[2]
DEEP[2]
      ⎕LC
3 2 2 2
      N
0
      Z←4
      →⎕LC
6.25
      N
n
      DEEP 2
3.25
      Z←0
      DEEP 2
DOMAIN ERROR
DEEP[3] R←1÷Z
|           ^
      ⎕FX 'R←DEEP N' 'R←N×100'
1
      Z←1
      →⎕LC
4
      )SI
      DEEP 2
4
      Z←0
      ∇R←ONCE N
[1] R←1÷Z
[2] ∇
      ONCE 1
DOMAIN ERROR
ONCE[1] R←1÷Z
|           ^
      ⍝ ⎕EX erases a suspended function, its level damaged
      ⎕EX 'ONCE'
SI DAMAGE
1
      )SI
ONCE[¯1] *
      )RESET
      ⎕NC 'ONCE'
0
      ⍝ An error raised inside a call made from an argument is reported in the inner function
      ∇R←OUTER N
[1] R←2×INNER N
[2] ∇
      ∇R←INNER N
[1] R←N[5]
[2] ∇
      OUTER 1 2 3
INDEX ERROR
INNER[1] R←N[5]
|           ^
      )SI
INNER[1] *
OUTER[1]
      )RESET
      

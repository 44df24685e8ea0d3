CLEAR WS
      ⍝ A dyadic function with a result
      ∇R←A PLUS B
[1] R←A+B
[2] ∇
      2 PLUS 3
5
      10×2 PLUS 3
50
      1 PLUS 2 PLUS 3
6
      ⍝ The arguments are copies: the caller's names keep their values
      A←1 2
      B←A PLUS A PLUS A
      A B
1 2  3 6
      ⍝ A function without a result shows nothing of its own
      ∇SHOW X
[1] X
[2] ∇
      SHOW 4
4
      ⍝ and used as an argument it has no value
      1+SHOW 4
4
VALUE ERROR
|      1+SHOW 4
|       ^
      ⍝ A result name never assigned is no result either
      ∇R←UNSET X
[1] X+1
[2] ∇
      2×UNSET 4
5
VALUE ERROR
|      2×UNSET 4
|       ^
      ⍝ Niladic functions
      ∇R←TEN
[1] R←10
[2] ∇
      1+TEN
11
      ⍝ A dyadic call of a monadic function
      1 SHOW 2
VALENCE ERROR
|      1 SHOW 2
|        ^
      ⍝ A monadic call of a dyadic function leaves the left argument without value
      PLUS 3
VALUE ERROR
PLUS[1] R←A+B
|          ^
      ⍝ PLUS stays suspended with its local A until → leaves it
      A
VALUE ERROR
|      A
|      ^
      →
      A
1 2
      ⍝ Local names and a local ⎕IO are restored on return
      ∇R←ORIGIN X;⎕IO;A
[1] ⎕IO←0 ⋄ A←'LOCAL'
[2] R←⎕IO A
[3] ∇
      ORIGIN 0
0 LOCAL
      ⎕IO A
1  1 2
      ⍝ An error inside a function suspends it at the failing line
      ∇R←F X
[1] R←X
[2] R←1÷0
[3] ∇
      F 7
DOMAIN ERROR
F[2] R←1÷0
|        ^
      ⍝ Its local R is visible while it is suspended
      R
7
      ⍝ → alone leaves the suspended function
      →
      R
VALUE ERROR
|      R
|      ^
      ⍝ Recursion
      ∇R←FIB N
[1] →2+N<2
[2] R←(FIB N-1)+FIB N-2 ⋄ →0
[3] R←N
[4] ∇
      FIB 1
1
      FIB 15
610
      ⍝ Recursion ten thousand deep does not grow the machine stack
      ∇R←DOWN N
[1] →2+N=0
[2] R←1+DOWN N-1 ⋄ →0
[3] R←0
[4] ∇
      DOWN 10000
10000
      ⍝ System functions check their arguments and valence first; those whose
      ⍝ operations are not here answer NONCE ERROR
      ⎕WARG 1
NONCE ERROR
|      ⎕WARG 1
|      ^
      1 ⎕DL 2
VALENCE ERROR
|      1 ⎕DL 2
|        ^
      ⎕FMT 3
VALENCE ERROR
|      ⎕FMT 3
|      ^
      ⎕DESC 'X'
DOMAIN ERROR
|      ⎕DESC 'X'
|      ^
      ⎕UCS 'AB' 'C'
DOMAIN ERROR
|      ⎕UCS 'AB' 'C'
|      ^
      ⎕EV
NONCE ERROR
|      ⎕EV
|      ^
      

CLEAR WS
      ⍝ A value on top goes to the name left of the arrow at once: an
      ⍝ item's own array, a name's value copied, into a variable or an
      ⍝ unset name, and the near misses that the general assignment takes
      A←2×3
      A
6
      B←A
      B←A+1
      B A
7 6
      C←1 2 3
      C←A
      C≡A
1
      D←'xy'
      D←C
      D
6
      E←1 2
      E+1 2 3
LENGTH ERROR
|      E+1 2 3
|       ^
      ⍝ Locals, in a traced line
      ∇R←G N;X;Y
[1] X←(N×2)
[2] Y←X
[3] R←X Y
[4] ∇
      G 4
8 8
      1 2 3 ⎕TRACE 'G'
1 2 3
      G 5
G[1] 10
G[2] 10
G[3] 10 10
10 10
      0 ⎕TRACE 'G'

      ⍝ A function's name, a label, executed text
      ∇Z←F N
[1] Z←N×2
[2] ∇
      F←3
SYNTAX ERROR
|      F←3
|      ^
      ∇LB
[1] L:L←5
[2] ∇
      LB
SYNTAX ERROR
LB[1] L:L←5
|        ^
      →
      ⍎'H←7×2'
      H
14
      

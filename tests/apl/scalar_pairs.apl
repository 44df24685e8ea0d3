CLEAR WS
      ⍝ Booleans and integers paired: arithmetic, comparisons and logic
      B←1 ⋄ Z←0 ⋄ N←7
      N+B
8
      B+N
8
      B+B
2
      ⎕DR B+B
2
      Z-B
¯1
      B×N
7
      N⌈B
7
      Z⌊¯3
¯3
      N<B
0
      B<N
1
      ⎕DR N<2
1
      2+N<2
2
      N-1
6
      N<2
0
      (N<8)+(N>6)
2
      B∧Z
0
      B∨Z
1
      B⍱Z
0
      B⍲B
0
      B=B
1
      Z≠B
1
      N=7
1
      N≥7
1
      N≤6
0
      ¯1>Z
0
      2∧B
DOMAIN ERROR
|      2^B
|       ^
      N∨B
DOMAIN ERROR
|      N∨B
|       ^
      ⍝ Logic on integers 0 and 1: a Boolean result, an integer of another value a domain error
      (N-6)∧B
1
      ⎕DR (N-6)∧B
1
      B⍱N-7
0
      X←N-6 ⋄ X∧X
1
      (N-5)∧B
DOMAIN ERROR
|      (N-5)^B
|           ^
      ⍝ Integers leaving the range, with a Boolean on either side
      M←9223372036854775807
      M+B
9.223372037E18
      B+M
9.223372037E18
      (-M)-1+B
¯9.223372037E18
      ⎕DR M+B
3
      (-M+B)-B
¯9.223372037E18
      M×B+B
1.844674407E19
      M-¯1
9.223372037E18
      (-M)+¯2
¯9.223372037E18
      ⍝ Integers with a float result or a float argument
      N÷2
3.5
      N÷Z
DOMAIN ERROR
|      N÷Z
|       ^
      Z÷Z
1
      N+0.5
7.5
      N<7.5
1
      ⎕CT←0
      N=7.00000000000001
0
      ⎕CT←1E¯14
      N=7.00000000000001
1
      ⍝ Results assigned to set and unset names, values shared by two names
      A←N ⋄ A←A+1 ⋄ A N
8 7
      C←N+0 ⋄ D←C ⋄ C←C-1 ⋄ C D N
6 7 7
      ∇R←F X;L
[1] L←X+1
[2] R←L×2
[3] R←R-X<3
[4] ∇
      F 2
5
      F 5
12
      L←99
      F 1
3
      L
99
      ∇R←G X
[1] R←X
[2] R←R+1
[3] ∇
      G 4
5
      G B
2
      ⎕DR G B
2
      ⍝ A function's name is not assigned a scalar result
      F←1+1
SYNTAX ERROR
|      F←1+1
|      ^
      ⍝ Pairs of one element at a higher rank: the result takes the higher rank
      A←,5 ⋄ A←A+1 ⋄ A ⋄ ⍴A
6
1
      B←1 1⍴2 ⋄ C←B×B ⋄ C ⋄ ⍴C ⋄ B
4
1 1
2
      D←A+B ⋄ ⍴D ⋄ D
1 1
8
      ⎕DR (,1)∧1
1
      (,9223372036854775807)+1
9.223372037E18
      ⍴(1 1 1⍴3)-(,1)
1 1 1
      (,3)=(1 1⍴3.0)
1
      W←1 2 3 ⋄ (1↑W)←(,5)+1 ⋄ W
6 2 3
      ∇R←LOOP N;I
[1] R←0 ⋄ I←0
[2] T:I←I+1 ⋄ R←R+I
[3] →T×⍳I<N
[4] ∇
      LOOP 10
55
      LOOP 1
1
      E←⍳1 ⋄ Q←E×7 ⋄ E Q
1  7
      ⍝ A variable's value copied into another variable: each keeps its own
      P←5 ⋄ S←7 ⋄ P←S ⋄ S←S+1 ⋄ P S
7 8
      P←'x' ⋄ P←S ⋄ S←S-1 ⋄ P S ⋄ ⎕DR P
8 7
2
      P←2.5 ⋄ P←S ⋄ P ⋄ ⎕DR P
7
2
      P←S ⋄ P←P ⋄ P
7
      P←1 2 3 ⋄ P←S ⋄ P ⋄ ⍴P
7

      S←1 2 ⋄ P←S ⋄ S[1]←9 ⋄ P S
1 2  9 2
      ⍝ Vectors of one element on either side or both; other lengths take the array road
      (,1)+(,1)
2
      (,2)∧(,1)
DOMAIN ERROR
|      (,2)^(,1)
|          ^
      ⍴3<(,5)
1
      (,¯9223372036854775807)-(,2)
¯9.223372037E18
      (0⍴5)+1

      (2⍴5)+(,1)
6 6
      (,'a')=(,'a')
1
      (,1)÷(,0)
DOMAIN ERROR
|      (,1)÷(,0)
|          ^
      V←,4 ⋄ V←V-1 ⋄ V ⋄ ⍴V
3
1
      ⍝ A pair taken whole before an error further left in its statement: the caret stands at the failing function
      'a'+1+2
DOMAIN ERROR
|      'a'+1+2
|         ^
      N-1+'b'
DOMAIN ERROR
|      N-1+'b'
|         ^
      (N<2)+'c'
DOMAIN ERROR
|      (N<2)+'c'
|           ^
      ∇R←K X
[1] R←(X-1)+(X-2)÷X-X
[2] ∇
      K 3
DOMAIN ERROR
K[1] R←(X-1)+(X-2)÷X-X
|                  ^
      )RESET
      ⍝ Pairs given an axis, and pairs within a selective assignment's target
      1+[1]2
AXIS ERROR
|      1+[1]2
|       ^
      W←1 2 3 ⋄ ((1+0)↑W)←7 ⋄ W
7 2 3
      (W+1)←3
SYNTAX ERROR
|      (W+1)←3
|         ^
      ⍝ The result in the right argument's block, the left one's given up: a result, a constant or a name on the left
      ∇R←PAIRS N;I
[1] I←0 ⋄ R←0
[2] L:R←(I+1)-(2+I) ⋄ R←R+I<N ⋄ R←(1+I)×R ⋄ R←3-R ⋄ R←I+R ⋄ I←I+1 ⋄ →L×⍳I<N
[3] ∇
      PAIRS 10
12
      W←0 ⋄ X←PAIRS 10 ⋄ W←⎕WA ⋄ X←PAIRS 1000 ⋄ W←W-⎕WA ⋄ X W
1002 0
      X←0 1 2 ⋄ (1↑X)←5+1 ⋄ X
6 1 2
      X←0 1 2 ⋄ (2↓X)←7-(1+1) ⋄ X
0 1 5
      )OFF

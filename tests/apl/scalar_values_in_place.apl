CLEAR WS
      ⍝ A result written over an argument's block: every type and rank of the pair
      (2+3)×4
20
      ⎕DR (2+3)×4
2
      (2.5+1)×2
7
      ⎕DR (2.5+1)×2
3
      (1+1)=2
1
      ⎕DR (1+1)=2
1
      (0=1)∨1=1
1
      ⎕DR (0=1)∨1=1
1
      ⍴(1 1⍴5)+1
1 1
      ⍴1+1 1⍴5
1 1
      ⍴(1 1 1⍴2)×1 1⍴3
1 1 1
      (1 1⍴5)+1 1⍴1.5
6.5
      ⍝ Integer results that leave the range through an argument's block
      (4611686018427387904+0)×2
9.223372037E18
      ⎕DR (4611686018427387904+0)×2
3
      (9223372036854775807-0)+1
9.223372037E18
      ⍝ Monadic functions over their argument's block
      -(2+3)
¯5
      ⌊(2.5+0)
2
      ⎕DR ⌊(2.5+0)
2
      ×(0-7)
¯1
      |(1 1⍴¯4)
4
      ⍴|(1 1⍴¯4)
1 1
      ÷(2+2)
0.25
      ⍝ Mixed and nested arguments fall back to the array road
      (1+1),'a'
2 a
      (1+1)+⊂1 2
3 4
      (⊂1 2)+1+1
3 4
      'a'=(1+1)
0
      ⍝ Empty and longer arguments beside single ones
      (1+1)+⍳0

      ⍴(1+1)+⍳0
0
      (1+1)+1 2 3
3 4 5
      ⍝ Tolerance and origin
      ⎕CT←0
      1=(1+1E¯15)
0
      ⎕CT←1E¯14
      1=(1+1E¯15)
1
      ⎕IO←0
      (1+1)+⍳3
2 3 4
      ⎕IO←1
      ⍝ A value copied from a name into a variable of the same block size
      A←5
      B←7
      B←A
      A←A+1
      A B
6 5
      B←A
      B
6
      ⍝ Type changes where the copy lands: integer, float, character, Boolean
      N←1
      F←1.5
      C←'q'
      L←1=1
      N←F
      N
1.5
      ⎕DR N
3
      N←C
      N
q
      ⎕DR N
4
      N←L
      N
1
      ⎕DR N
1
      N←A
      N
6
      ⎕DR N
2
      ⍝ Nested and longer values beside scalars
      V←1 2 3
      V←A
      V
6
      ⍴V

      V←⊂1 2
      V←A
      V
6
      ⍴⍴V
0
      V←,5
      T←'abc'
      V←T
      V
abc
      ⍴V
3
      T←,2.5
      V←T
      V
2.5
      ⍴V
1
      V←1 2
      W←3 4
      V←W
      W←W+1
      V W
3 4  4 5
      ⍝ A localised name: the copy goes to the local value, the global comes back
      G←100
      ∇R←LOC X;G
[1] G←X
[2] G←A
[3] R←G+G
[4] ∇
      LOC 3
12
      G
100
      ⍝ A value held by a suspended function's local name
      ∇R←SUS X;Q
[1] Q←X+1
[2] Q←A
[3] R←Q÷0
[4] ∇
      SUS 2
DOMAIN ERROR
SUS[3] R←Q÷0
|          ^
      Q
6
      Q←F
      Q
1.5
      Q←Q+1
      Q
2.5
      →0
      Q
VALUE ERROR
|      Q
|      ^
      ⍝ A function that erases the name being assigned
      ∇R←ERASE X
[1] ⎕EX 'E'
[2] R←X
[3] ∇
      E←1
      E←ERASE A
1
      E
6
      E←ERASE 2+2
1
      E
4
      E←ERASE F
1
      E
1.5
      ⍝ A name assigned its own value, and a loop over the same scalars
      A←A
      A
6
      ∇R←LOOPS N;I;S;T
[1] S←0 ⋄ T←0 ⋄ I←0
[2] TOP:I←I+1
[3] S←S+I×2
[4] T←I
[5] S←S-0.5
[6] →TOP×⍳I<N
[7] R←S T I
[8] ∇
      LOOPS 5
27.5 5 5
      

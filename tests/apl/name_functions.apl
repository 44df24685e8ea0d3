CLEAR WS
      ⍝ ⎕NC: 0 unused, 1 label, 2 variable, 3 function, 4 operator, ¯1 no name
      V←1 2 3
      ∇R←A F B
[1] R←A+B
[2] ∇
      ∇R←(F OP2 G) W
[1] R←F G W
[2] ∇
      ∇G
[1] L: 'g'
[2] ⎕NC 'L'
[3] ∇
      G
g
1
      ⎕NC 'V'
2
      ⎕NC 'F'
3
      ⎕NC 'OP2'
4
      ⎕NC 'UNUSED'
0
      ⎕NC '3X'
¯1
      ⎕NC 'A B'
¯1
      ⎕NC ''
0
      ⍝ System names: stored and niladic values are variables, system functions functions
      ⎕NC '⎕IO'
2
      ⎕NC '⎕TS'
2
      ⎕NC '⎕DL'
3
      ⎕NC '⎕NOSUCH'
¯1
      ⍝ A matrix gives one class per row; ⎕CS bit 1 makes invalid names 4
      ⎕NC 3 3⍴'V  F  XYZ'
2 3 0
      ⎕NC 0 3⍴''

      ⎕CS←2
      ⎕NC '3X'
4
      ⎕CS←0
      ⎕NC 5
DOMAIN ERROR
|      ⎕NC 5
|      ^
      ⎕NC 2 2 2⍴'A'
RANK ERROR
|      ⎕NC 2 2 2⍴'A'
|      ^
      ⍝ ⎕AT: valence and result, time of definition, lock, sizes
      1 ⎕AT 'F'
1 2 0
      1 ⎕AT 'G'
0 0 0
      1 ⎕AT 'OP2'
1 0 2
      1 ⎕AT 'V'
1 0 0
      1 ⎕AT '⎕DL'
1 2 0
      1 ⎕AT 2 3⍴'F  V  '
1 2 0
1 0 0
      ⍴2 ⎕AT 'F'
7
      2000<1↑2 ⎕AT 'F'
1
      2 ⎕AT 'V'
0 0 0 0 0 0 0
      3 ⎕AT 'F'
0 0 0 0
      3 ⎕AT '⎕DL'
1 1 1 0
      4 ⎕AT 'V'
48 24
      =/4 ⎕AT 'F'
1
      5 ⎕AT 'F'
DOMAIN ERROR
|      5 ⎕AT 'F'
|        ^
      '1' ⎕AT 'F'
DOMAIN ERROR
|      '1' ⎕AT 'F'
|          ^
      1 2 ⎕AT 'F'
RANK ERROR
|      1 2 ⎕AT 'F'
|          ^
      ⍝ ⎕STOP and ⎕TRACE set the lines given and read them back
      ∇H
[1] 'one'
[2] 'two'
[3] 'three'
[4] ∇
      ⎕STOP 'H'

      3 ⎕STOP 'H'
3
      ⎕STOP 'H'
3
      1 3 9 0 ⎕STOP 'H'
1 3
      (⍳0) ⎕STOP 'H'

      2 ⎕STOP 'H'
2
      H
one
H[2]
      →
      0 ⎕STOP 'H'

      H
one
two
three
      ∇J
[1] →2
[2] 'two'
[3] →0
[4] ∇
      1 3 ⎕TRACE 'J'
1 3
      ⎕TRACE 'J'
1 3
      J
J[1] →2
two
J[3] →0
      0 ⎕TRACE 'J'

      J
two
      ⎕STOP 'V'
DOMAIN ERROR
|      ⎕STOP 'V'
|      ^
      ⎕STOP 'NOSUCH'
DOMAIN ERROR
|      ⎕STOP 'NOSUCH'
|      ^
      ¯1 ⎕STOP 'H'
DOMAIN ERROR
|      ¯1 ⎕STOP 'H'
|         ^
      1.5 ⎕STOP 'H'
DOMAIN ERROR
|      1.5 ⎕STOP 'H'
|          ^
      (2 2⍴1) ⎕STOP 'H'
RANK ERROR
|      (2 2⍴1)⎕STOP 'H'
|             ^
      ⍝ ⎕EX erases variables and functions, never system names nor a function on the state indicator
      ⎕EX 'V'
1
      ⎕NC 'V'
0
      ⎕EX 'V'
0
      ⎕EX 'UNUSED'
0
      ⎕EX '⎕IO'
0
      ⎕EX 2 3⍴'F  L  '
1 0
      ⎕NC 'F'
0
      ∇S
[1] ⎕EX 'S'
[2] 1÷0
[3] ∇
      S
0
DOMAIN ERROR
S[2] 1÷0
|      ^
      ⍝ a suspended function goes, its level damaged; one that runs (pendent) stays
      ⎕EX 'S'
SI DAMAGE
1
      )SI
S[¯1] *
      →
      )SI
      ⎕NC 'S'
0
      ∇OUTER
[1] INNER
[2] ∇
      ∇INNER
[1] 1÷0
[2] ∇
      OUTER
DOMAIN ERROR
INNER[1] 1÷0
|          ^
      ⎕EX 2 5⍴'OUTERINNER'
SI DAMAGE
0 1
      )SI
INNER[¯1] *
OUTER[1]
      ⎕NC 2 5⍴'OUTERINNER'
3 0
      )SIC
      ⎕EX 'OUTER'
1
      ∇T;X
[1] X←5
[2] ⎕EX 'X'
[3] ⎕NC 'X'
[4] ∇
      X←'global'
      T
1
0
      X
global
      ⍝ A locked function: its attributes say so, and its stops cannot be set
      ∇R←L X
[1] R←X+1
[2] ⍫
      3 ⎕AT 'L'
1 1 1 1
      2 ⎕STOP 'L'

      ⍴⎕STOP 'L'
0
      ⍝ A traced line shows each statement's value after the function's name and line
      ∇R←TR X;A
[1] A←X+1
[2] R←A×2 ⋄ A←3
[3] 'plain'
[4] ∇
      1 2 ⎕TRACE 'TR'
1 2
      TR 4
TR[1] 5
TR[2] 10
⋄     3
plain
10
      

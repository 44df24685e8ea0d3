CLEAR WS
      ⍝ Inner product: each row of the left against each column of the right
      (2 3⍴⍳6)+.×3 2⍴⍳6
22 28
49 64
      (2 3⍴1 2 3 4 5 6.5)+.×3 2⍴⍳6
22   28
51.5 67
      3 4-.×5 6
¯9
      ⍝ A length of 1 on either side serves every pair
      1 2 3+.×5
30
      5+.×1 2 3
30
      1 2 3+.×4 5
LENGTH ERROR
|      1 2 3+.×4 5
|             ^
      ⍝ An empty inner axis gives the identity of the reducing function
      (2 0⍴0)+.×0 3⍴0
0 0 0
0 0 0
      (2 0⍴0)×.+0 3⍴0
1 1 1
1 1 1
      (2 0⍴0)⌊.+0 3⍴0
 1.797693135E308    1.797693135E308    1.797693135E308
 1.797693135E308    1.797693135E308    1.797693135E308
      ⍝ Characters compare; the logical products stop once decided
      'ABC'∧.='ABC'
1
      'ABC'∧.='ABD'
0
      A←3 3⍴'ABCBCACAB'
      A∧.=⍉A
1 0 0
0 1 0
0 0 1
      1 0∨.∧1 1
1
      (2 2⍴1 0 0 1)∨.∧2 2⍴0 1 1 0
0 1
1 0
      ⍝ ∧ and ∨ stop early only when the pairs give Booleans; one pair is g's value
      5∨.*7
78125
      2∧.÷4
0.5
      2 0∧.×3 0
DOMAIN ERROR
|      2 0^.×3 0
|           ^
      0 0 1∨.×1 1 1
1
      'ab'+.×1 2
DOMAIN ERROR
|      'ab'+.×1 2
|            ^
      ⍝ An integer overflow redoes the product in float
      4611686018427387904 4611686018427387904+.×1 1
9.223372037E18
      +.×1 2
VALENCE ERROR
|      +.×1 2
|        ^
      ⍝ Outer product: the left shape followed by the right
      1 2∘.+1 2 3
2 3 4
3 4 5
      (⍳3)∘.=⍳3
1 0 0
0 1 0
0 0 1
      ⍴(2 3⍴1)∘.×4 5⍴1
2 3 4 5
      'ab'∘.='abc'
1 0 0
0 1 0
      1 2∘.×'ab'
DOMAIN ERROR
|      1 2∘.×'ab'
|           ^
      1 2 3∘.≡1 2
1 0
0 1
0 0
      (1 2)(3 4)∘.≡(1 2)(3 4)
1 0
0 1
      4611686018427387904 1∘.+4611686018427387904
9.223372037E18 4.611686018E18
      ⍴(⍳0)∘.+1 2
0 2
      ⍝ Defined operands run through the operand loops
      ∇R←A PLUS B
[1] R←A+B
[2] ∇
      ∇R←A TIMES B
[1] R←A×B
[2] ∇
      1 2∘.PLUS 10 20 30
11 21 31
12 22 32
      (2 3⍴⍳6)PLUS.TIMES 3 2⍴⍳6
22 28
49 64
      1 2 3+.TIMES 4 5 6
32
      1 2 3 PLUS.×4 5 6
32
      1 2 3 PLUS.TIMES 5
30
      1 2 3 PLUS.TIMES 4 5
LENGTH ERROR
|      1 2 3 PLUS.TIMES 4 5
|                 ^
      ⍝ Nested arguments too: the rows and columns are paired as wholes
      (1 2)(3 4)+.×(5 6)(7 8)
26 44
      (1 2)(3 4)∘.+10 20
11 12  21 22
13 14  23 24
      

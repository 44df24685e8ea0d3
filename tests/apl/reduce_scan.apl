CLEAR WS
      ⍝ Reduction folds each row from its last element to its first
      +/1 2 3 4
10
      -/1 2 3
2
      ÷/8 4 2
4
      M←2 3⍴⍳6
      ⍝ Along the last axis, the first, or the one in brackets
      +/M
6 15
      +⌿M
5 7 9
      +/[1]M
5 7 9
      +⌿[2]M
6 15
      -⌿3 3⍴⍳9
4 5 6
      ⌊/3 2⍴1.5 2 ¯1 4 0.25 9
1.5 ¯1 0.25
      ⍝ Booleans: counts, logical folds, parity
      +/1 0 1 1=1
3
      ∧/1 1 0=1
0
      ≠/1 1 1 0=1
1
      ∨⌿2 2⍴0 1 0 0
0 1
      ⍝ Nothing to apply: the element itself, whatever its type
      +/,'a'
a
      +/5
5
      ⍝ Identities of empty reductions
      +/⍳0
0
      ×/⍳0
1
      ⌊/⍳0
1.797693135E308
      ⌈/⍳0
¯1.797693135E308
      ∧/⍬
1
      ∨/⍬
0
      =/⍳0
1
      +/2 0⍴0
0 0
      ×⌿0 3⍴0
1 1 1
      ≥/⍳0
1
      ≤/⍬
1
      ⍲/⍳0
DOMAIN ERROR
|      ⍲/⍳0
|       ^
      ⍝ Characters only where the function takes them
      =/'aab'
0
      +/'ab'
DOMAIN ERROR
|      +/'ab'
|       ^
      ⍝ An integer overflow redoes the reduction in float
      +/4611686018427387904 4611686018427387904
9.223372037E18
      ⍝ Axes
      +/[3]M
AXIS ERROR
|      +/[3]M
|       ^
      +/[0]M
AXIS ERROR
|      +/[0]M
|      ^
      +/[1;2]M
AXIS ERROR
|      +/[1;2]M
|      ^
      ⍝ Windows: each window reduced, a negative window read backwards
      2 +/1 2 3 4
3 5 7
      ¯2 -/1 2 3 4
1 1 1
      2 -/1 2 3 4
¯1 ¯1 ¯1
      5 +/1 2 3 4

      0 +/1 2 3
0 0 0 0
      2 +⌿3 2⍴⍳6
4  6
8 10
      6 +/1 2 3 4
LENGTH ERROR
|      6+/1 2 3 4
|        ^
      1 2 +/1 2 3
LENGTH ERROR
|      1 2+/1 2 3
|          ^
      'a' +/1 2 3
DOMAIN ERROR
|      'a'+/1 2 3
|          ^
      1.5 +/1 2 3
DOMAIN ERROR
|      1.5+/1 2 3
|          ^
      ⍝ Scan
      +\1 2 3
1 3 6
      -\1 2 3
1 ¯1 2
      ÷\8 4 2
8 2 4
      <\0 1 1 0 1
0 1 0 0 0
      ≠\1 0 1 1=1
1 1 0 1
      +⍀M
1 2 3
5 7 9
      +\[1]M
1 2 3
5 7 9
      ⌈\1 3.5 2
1 3.5 3.5
      ×\4611686018427387904 2
4.611686018E18 9.223372037E18
      -\'ab'
DOMAIN ERROR
|      -\'ab'
|       ^
      ⍝ Other operands, and nested arguments, run through the operand loop
      ∇R←A MINUS B
[1] R←A-B
[2] ∇
      MINUS/1 2 3
2
      MINUS⌿3 2⍴⍳6
3 4
      ¯2 MINUS/1 2 3 4
1 1 1
      MINUS\1 2 3
1 ¯1 2
      +/(1 2)(3 4)
4 6
      +\(1 2)(3 4)(5 6)
1 2  4 6  9 12
      ,/'ab' 'cd' 'ef'
abcdef
      MINUS/⍳0
DOMAIN ERROR
|      MINUS/⍳0
|           ^
      ⍝ Empty reductions of nested arguments and structural operands
      +/3 0⍴⊂1 2
0 0  0 0  0 0
      ⍴/0⍴⊂2 3⍴0
2 3
      ⍉/0⍴⊂2 3 4⍴0
1 2 3
      ⌹/0⍴⊂2 2⍴0
1 0
0 1
      ∪/⍬
DOMAIN ERROR
|      ∪/⍬
|       ^
      ⍝ +\ along rows that are not whole words, checked against the scan along the first axis
      B←3 70⍴1 0 1 1 0 0 1 ⋄ I←3 70⍴¯5+⍳11
      ((+\B)≡⍉+⍀⍉B),((+\I)≡⍉+⍀⍉I),(+/+\130⍴1)
1 1 8515
      ⍝ An integer sum that overflows is redone in floats
      M←2 2⍴9223372036854775807 1 1 2
      ((+\M)≡⍉+⍀⍉M),((2*63)=(+\M)[1;2])
1 1
      ⍝ ⊣/ and ⊢/ of a simple array copy its first or last slice along the axis at once: against indexing and the argument's type, for Booleans at word edges and the other simple types, every axis of a rank-3 array, and an empty axis
      ∇Z←TKS X;R;C
[1] R←(⍴X)[1] ⋄ C←(⍴X)[2]
[2] Z←((⊣/X)≡X[;1]),((⊢/X)≡X[;C]),((⊣⌿X)≡X[1;]),((⊢⌿X)≡X[R;]),((⊣/[1]X)≡X[1;]),(⎕DR X)=⎕DR ⊢/X
[3] ∇
      ⎕RL←16807 ⋄ ∧/∊TKS¨(1=?3 1⍴2)(1=?70 2⍴2)(1=?5 63⍴2)(1=?4 64⍴2)(1=?3 65⍴2)(1=?2 130⍴2)(1=?130 3⍴2)(?5 7⍴9)(0.5×?5 7⍴9)('ABC'[?5 7⍴3])(2 2⍴1 2.5)
1
      M←1=?4 5 67⍴2 ⋄ ((⊣/[2]M)≡M[;1;]),((⊢/M)≡M[;;67]),((⊢/[1]M)≡M[4;;]),((⊣/[3]M)≡M[;;1]),⊣/1 1⍴1=1
1 1 1 1 1
      X←10000⍴1=1 ⋄ X←⎕EX 'X' ⋄ (+/⊣/70 3⍴1 0 0 0),(+/⊢/3 70⍴1 0 0),(+/,⊣/[1]2 3 67⍴1 0),⍴⊢/0 5⍴1=1
18 1 101 0
      ⊣/3 0⍴1=1
DOMAIN ERROR
|      ⊣/3 0⍴1=1
|       ^
      

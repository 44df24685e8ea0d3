CLEAR WS
      ⍝ Enclose: a simple scalar stays as it is; anything else becomes a nested scalar.
      ⊂5
5
      ⍴⊂5

      ⍴⊂'AB'

      ≡⊂'AB'
2
      ≡⊂⊂'AB'
3
      ⍝ Disclose pads the shorter items with the fill of their kind.
      ⊃(1 2)(3 4 5)
1 2 0
3 4 5
      ⊃'AB' 'C'
AB
C
      ⍴⊃'AB' 'C'
2 2
      ⊃(1 2)(3.5)
1   2
3.5 0
      ⍝ Characters and numbers never turn into each other: the matrix is mixed.
      ⊃'AB' (1 2)
A B
1 2
      ⊃1 2 3
1 2 3
      ⊃(1 2)(2 2⍴1)
RANK ERROR
|      ⊃(1 2)(2 2⍴1)
|      ^
      ⍴⊃0⍴⊂1 2
0 2
      ⍝ First: the first element or item, or the fill of an empty argument.
      ↑'ABC'
A
      ↑''

      ⍴↑''

      ↑⍬
0
      ↑(1 2)(3)
1 2
      ↑0⍴⊂1 2
0 0
      ⍴↑0⍴⊂'AB'
2
      ⍝ Pick: one index per step; a nested step item gives one index per axis.
      2⊃(1 2)(3 4 5)
3 4 5
      2 1⊃(1 2)(3 4 5)
3
      (⊂1 2)⊃2 3⍴⍳6
2
      (2 (1 2))⊃(1 2)(2 2⍴⍳4)
2
      ⍬⊃1 2 3
1 2 3
      3⊃1 2
INDEX ERROR
|      3⊃1 2
|       ^
      1⊃2 3⍴1
RANK ERROR
|      1⊃2 3⍴1
|       ^
      1 1⊃1 2 3
LENGTH ERROR
|      1 1⊃1 2 3
|         ^
      'A'⊃1 2 3
DOMAIN ERROR
|      'A'⊃1 2 3
|         ^
      (⊂1.5)⊃1 2 3
DOMAIN ERROR
|      (⊂1.5)⊃1 2 3
|            ^
      (⊂1 1)⊃1 2 3
DOMAIN ERROR
|      (⊂1 1)⊃1 2 3
|            ^
      ⍝ Partition: a new partition at each value greater than the one before it.
      1 1 0 1⊂'ABCD'
AB D
      1 1 2 2⊂'ABCD'
AB CD
      2 2 1 1⊂'ABCD'
ABCD
      1 2 3⊂'ABC'
A B C
      1⊂'ABC'
ABC
      0 0 0⊂'ABC'

      ⍴0 0 0⊂'ABC'
0
      1 0 1⊂2 3⍴⍳6
1  3
4  6
      1 1 0 1⊂(1 2)(3 4)'A' 'B'
1 2  3 4  B
      ¯1 1 1⊂'ABC'
DOMAIN ERROR
|      ¯1 1 1⊂'ABC'
|            ^
      1 1⊂'ABC'
LENGTH ERROR
|      1 1⊂'ABC'
|         ^
      1 1⊂5
RANK ERROR
|      1 1⊂5
|         ^
      (2 2⍴1)⊂'AB'
RANK ERROR
|      (2 2⍴1)⊂'AB'
|             ^
      ⍝ Enlist: every simple element, depth first.
      ∊(1 2)('AB')
1 2 AB
      ∊(1 2)(3.5)
1 2 3.5
      ∊(1 2)((3 4)(5 6))
1 2 3 4 5 6
      ∊2 2⍴⍳4
1 2 3 4
      ∊0⍴⊂'AB'

      ⍴∊0⍴⊂'AB'
0
      ∊5
5
      

CLEAR WS
      ⍝ Each applies a defined function to every item
      ∇R←SQ X
[1] R←X×X
[2] ∇
      SQ¨1 2 3
1 4 9
      ⍝ Dyadic each pairs the items; a single item goes with every item
      ∇R←A PLUS B
[1] R←A+B
[2] ∇
      1 2 3 PLUS¨4 5 6
5 7 9
      10 PLUS¨1 2 3
11 12 13
      1 2 3+¨4 5 6
5 7 9
      ⍝ Results of mixed types widen; results that are not scalars nest
      SQ¨1 2.5
1 6.25
      SQ¨(1 2)(3 4)
1 4  9 16
      SQ¨¨(1 2)(3)
1 4  9
      ⍝ Arguments that do not conform are refused before the function runs
      N←0
      ∇R←A COUNT B
[1] N←N+1
[2] R←A
[3] ∇
      1 2 3 COUNT¨4 5
LENGTH ERROR
|      1 2 3 COUNT¨4 5
|                 ^
      N
0
      ⍝ An empty argument gives an empty result without calling the function
      COUNT¨⍬

      N
0
      ⍴SQ¨⍬
0
      ⍝ An error inside the function suspends it; → clears it
      'AB' PLUS¨1
DOMAIN ERROR
PLUS[1] R←A+B
|           ^
      →
      ⍝ Outer product, with a primitive and with a defined function
      1 2∘.+1 2 3
2 3 4
3 4 5
      1 2∘.PLUS 10 20
11 21
12 22
      ⍝ Products used monadically
      ∘.+1 2
VALENCE ERROR
|      ∘.+1 2
|        ^
      +.×2 3
VALENCE ERROR
|      +.×2 3
|        ^
      ⍝ Defined operators take primitive, defined and derived operands
      ∇R←(F TWICE) X
[1] R←F F X
[2] ∇
      SQ TWICE 3
81
      SQ¨ TWICE 1 2
1 16
      (SQ TWICE)¨1 2
1 16
      ∇R←A (F SWAP) B
[1] R←B F A
[2] ∇
      2 -SWAP 10
8
      2 PLUS SWAP 10
12
      ∇R←(F AND G) X
[1] R←(F X) G X
[2] ∇
      SQ AND + 3
12
      SQ AND PLUS 3
12
      ⍝ An array left operand
      ∇R←(A APPLY F) X
[1] R←A F X
[2] ∇
      10 APPLY PLUS 5
15
      ⍝ An array right operand: a constant vector gives its first item, and an
      ⍝ array before a function is the operand, not the function's left argument
      ∇R←(F TIMES N) X;I
[1] R←X ⋄ I←0
[2] :While I<N
[3] R←F R ⋄ I←I+1
[4] :EndWhile
[5] ∇
      SQ TIMES 2 3
81
      ∇R←(F WITH N) X
[1] R←N F X
[2] ∇
      PLUS WITH 10 SQ 2
14
      ⍝ A derived function that takes one argument given two
      1 (SQ TWICE) 2
VALENCE ERROR
|      1(SQ TWICE)2
|           ^
      

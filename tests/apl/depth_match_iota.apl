CLEAR WS
      ⍝ Depth: 0 for a simple scalar, 1 for other simple arrays, one more per level.
      ≡5
0
      ≡'A'
0
      ≡'AB'
1
      ≡(1 2)(3 4)
2
      ≡⊂⊂'AB'
3
      ≡(1 2)3
2
      ≡0⍴⊂⊂'AB'
3
      ⍝ Match compares rank, shape, nesting and values; numbers within ⎕CT.
      1 2 3≡1 2 3
1
      (1 2 3)≡1 2 3.0
1
      0 1≡0 1.0
1
      1 2 3≡1 2 3.000000000000001
1
      1 2 3≡1 2 3.0000000001
0
      ''≡⍬
0
      ⍬≡0⍴0.5
1
      (⊂'AB')≡⊂'AB'
1
      'A'≡,'A'
0
      (1 2)(3 4)≡(1 2)(3 5)
0
      1 2 3≢1 2 4
1
      1 2 3≢1 2 3
0
      ≢1 2 3
VALENCE ERROR
|      ≢1 2 3
|      ^
      ⍝ Find marks where the left argument starts in the right one.
      'AN'⍷'BANANA'
0 1 0 1 0 0
      'A'⍷'BANANA'
0 1 0 1 0 1
      'ANA'⍷'BANANA'
0 1 0 1 0 0
      ⍝ A long text is searched with a skip table; overlapping matches all count.
      T←'BANANANA',112⍴'XY'
      ⍴T
120
      8↑'ANA'⍷T
0 1 0 1 0 1 0 0
      (8↓'ANA'⍷T)≡112⍴0
1
      (2 2⍴1)⍷3 3⍴1
1 1 0
1 1 0
0 0 0
      'X'⍷''

      5⍷5
1
      (⊂1 2)⍷(1 2)(3 4)(1 2)
1 0 1
      'AB'⍷1 2 3
0 0 0
      ⍝ The index generator.
      ⍳5
1 2 3 4 5
      ⍳0

      ⍴⍳0
0
      ⍳,3
1 2 3
      ⎕IO←0
      ⍳5
0 1 2 3 4
      ⎕IO←1
      ⍳2 3
RANK ERROR
|      ⍳2 3
|      ^
      ⍳¯1
DOMAIN ERROR
|      ⍳¯1
|      ^
      ⍳2.5
DOMAIN ERROR
|      ⍳2.5
|      ^
      ⍳'A'
DOMAIN ERROR
|      ⍳'A'
|      ^
      ⍳''
DOMAIN ERROR
|      ⍳''
|      ^
      ⍝ As the whole right of :In it makes no vector: a trillion costs nothing.
      :For I :In ⍳1000000000000 ⋄ I ⋄ :Leave ⋄ :EndFor
1
      S←0 ⋄ :For I :In ⍳4 ⋄ S←S+I ⋄ :EndFor ⋄ S
10
      :For I :In ⍳0 ⋄ 'never' ⋄ :EndFor
      (⍳3)+1
2 3 4
      ⍳1000000000000
WS FULL
|      ⍳1000000000000
|      ^
      ⍝ Identity and its companion.
      ⊢'AB'
AB
      1 2⊢3 4 5
3 4 5
      1 2⊣3
1 2
      ⊣3
      ⍴⊣3
0 0
      

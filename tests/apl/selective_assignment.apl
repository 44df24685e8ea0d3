CLEAR WS
      ⍝ The selection works on A's positions; B is stored where they lead.
      A←⍳5
      (2↑A)←9
      A
9 9 3 4 5
      A←⍳5
      (3↓A)←0
      A
1 2 3 0 0
      (7↑A)←0
DOMAIN ERROR
|      (7↑A)←0
|      ^
      A
1 2 3 0 0
      A←⍳5
      (⌽A)←10×⍳5
      A
50 40 30 20 10
      (2↑A)←1 2 3
LENGTH ERROR
|      (2↑A)←1 2 3
|      ^
      M←3 4⍴⍳12
      ((⊂2 3)⌷[2]M)←0
      M
1 0 0  4
5 0 0  8
9 0 0 12
      (,M)←⍳12
      M
1  2  3  4
5  6  7  8
9 10 11 12
      (1 2⍴A)←'ab'
      A
ab 30 20 10
      ⍝ Enlist reaches the simple elements of a nested A in order.
      A←(1 2)(3 4 5) ⋄ (∊A)←10×⍳5 ⋄ A
10 20  30 40 50
      (∊A)←1 'x' 3 4 5
      A
1 x   3 4 5
      (∊A)←1 2
LENGTH ERROR
|      (∊A)←1 2
|      ^
      A
1 x   3 4 5
      ⍝ A pick on the name replaces an item, or makes a simple A nested.
      A←1 2 3
      (2⊃A)←'abc'
      A
1 abc 3
      A←(1 2)(3 4 5)
      (2⊃A)←'abc'
      A
1 2  abc
      (2 2⊃A)←'Z'
      A
1 2  aZc
      A←5(1 2)
      (2⊃A)←7
      A
5 7
      (3⊃A)←0
INDEX ERROR
|      (3⊃A)←0
|        ^
      A
5 7
      ⍝ First replaces the first item.
      A←(1 2)(3 4 5)
      (↑A)←'xy'
      A
xy  3 4 5
      ⍝ A function that computes is refused; assignment works again after it.
      A←1 2 3
      (1+A)←3
DOMAIN ERROR
|      (1+A)←3
|        ^
      B←1
      B
1
      (2↑U)←1
VALUE ERROR
|      (2↑U)←1
|        ^
      ⍝ The selection may be indexed by brackets, and ⌷ may select along an axis
      M←3 4⍴⍳12
      (,M)[2 3]←0
      M
1  0  0  4
5  6  7  8
9 10 11 12
      (⌽M)[1;1]←¯1
      M
1  0  0 ¯1
5  6  7  8
9 10 11 12
      (M)[2;]←7
      M
1  0  0 ¯1
7  7  7  7
9 10 11 12
      ((⍳3)⌷[2]M)←3 3⍴100
      M
100 100 100 ¯1
100 100 100  7
100 100 100 12
      V←(1 2)(3 4 5)
      (∊V)[2 4]←¯7
      V
1 ¯7  3 ¯7 5
      ⍝ Failures leave M as it was and later assignments work
      (,M)[2 3]←1 2 3
LENGTH ERROR
|      (,M)[2 3]←1 2 3
|      ^
      (,M)[20]←5
INDEX ERROR
|      (,M)[20]←5
|      ^
      (M N)[1]←3
SYNTAX ERROR
|      (M N)[1]←3
|      ^
      M
100 100 100 ¯1
100 100 100  7
100 100 100 12
      N←(,M)[1 2]←8 9
      N
8 9
      M
  8   9 100 ¯1
100 100 100  7
100 100 100 12
      

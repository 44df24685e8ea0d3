CLEAR WS
      ⍝ Decode: the first radix plays no part
      10⊥1 2 3
123
      2⊥1 0 1
5
      1 2 3⊥4 5 6
45
      24 60 60⊥1 2 3
3723
      2 2 2⊥1 1
LENGTH ERROR
|      2 2 2⊥1 1
|           ^
      (⍳0)⊥⍳0
0
      10⊥⍳0
0
      ⍴(2 0⍴0)⊥⍳0
2
      0⊥5
5
      ⍝ Rows of the left argument with columns of the right one
      (2 3⍴10 10 10 2 2 2)⊥3 2⍴1 0 1 1 0 1
110 11
  6  3
      10⊥3 2⍴1 2 3 4 5 6
135 246
      ⍴(2 3 4⍴1)⊥4 5 6⍴1
2 3 5 6
      ⍝ Integer overflow goes on in floating point
      2⊥64⍴1
1.844674407E19
      2⊥63⍴1
9223372036854775807
      10⊥0.5 0.25
5.25
      1.5⊥1 1 1
4.75
      ⍝ Encode: digits along the first axis of the result
      10 10 10⊤123
1 2 3
      0 10⊤123
12 3
      10 10⊤123
2 3
      2 2 2⊤¯1
1 1 1
      24 60 60⊤3723
1 2 3
      10⊤5 25
5 5
      (2 2⍴2 10 2 10)⊤3
1 0
1 3
      10 10⊤3 2⍴12 34 56 78 90 11
1 3
5 7
9 1

2 4
6 8
0 1
      0.5⊤1.25
0.25
      1 1.5⊤7.5
0 0
      ¯2 ¯2 ¯2 ¯2⊤5
¯1 ¯1 ¯1 ¯1
      (64⍴2)⊤¯9223372036854775807
1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
|      0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1
      ⍴(⍳0)⊤5
0
      ⍴10 10⊤⍳0
2 0
      ⍝ Decode undoes encode, modulo the product of the radices
      (5⍴7)⊥(5⍴7)⊤1000 2000 ¯300
1000 2000 16507
      ⍝ What they refuse
      (1 2)(3)⊥1
DOMAIN ERROR
|      (1 2)(3)⊥1
|              ^
      1⊤(1 2)(3)
DOMAIN ERROR
|      1⊤(1 2)(3)
|       ^
      'AB'⊥1 2
DOMAIN ERROR
|      'AB'⊥1 2
|          ^
      10⊤'A'
DOMAIN ERROR
|      10⊤'A'
|        ^
      10⊥[1]1 2
AXIS ERROR
|      10⊥[1]1 2
|        ^
      

CLEAR WS
      ⍝ An axis pairs the lower-rank argument with the higher along that axis
      1 2 +[1] 2 3⍴0
1 1 1
2 2 2
      Z←2 3⍴0
      1 2 +[1] Z
1 1 1
2 2 2
      1 2 3 +[2] Z
1 2 3
1 2 3
      Z -[1] 1 2
¯1 ¯1 ¯1
¯2 ¯2 ¯2
      0.5 1 +[1] Z
0.5 0.5 0.5
1   1   1
      1 0 =[1] (2 2⍴1 1 0 0)
1 1
1 1
      (2 3⍴⍳6) +[1 2] (2 3⍴10)
11 12 13
14 15 16
      (2 3 4⍴0)+[1 3](2 4⍴⍳8)
1 2 3 4
1 2 3 4
1 2 3 4

5 6 7 8
5 6 7 8
5 6 7 8
      (2 3 4⍴0)+[3 1](2 4⍴⍳8)
1 2 3 4
1 2 3 4
1 2 3 4

5 6 7 8
5 6 7 8
5 6 7 8
      (2 3 4⍴0)+[2 3](3 4⍴⍳12)
1  2  3  4
5  6  7  8
9 10 11 12

1  2  3  4
5  6  7  8
9 10 11 12
      ⍝ A scalar with a vector ignores the axis
      10 +[1] 1 2 3
11 12 13
      ⍝ Errors
      10 +[1] 2 3⍴0
AXIS ERROR
|      10+[1]2 3⍴0
|        ^
      10 +[1] Z
AXIS ERROR
|      10+[1]Z
|        ^
      1 2 +[1] (3 2⍴0)
LENGTH ERROR
|      1 2+[1](3 2⍴0)
|         ^
      1 2 +[1.5] Z
AXIS ERROR
|      1 2+[1.5]Z
|         ^
      1 2 +[3] Z
AXIS ERROR
|      1 2+[3]Z
|         ^
      (2 4⍴0)+[1 1](2 3 4⍴0)
AXIS ERROR
|      (2 4⍴0)+[1 1](2 3 4⍴0)
|             ^
      ⍝ Nested arguments: the function pervades into the items
      (1 2)(3 4)+10
11 12  13 14
      1 2+(10 20)(30 40)
11 21  32 42
      (1 (2 3))+10 (20 30)
11  22 33
      (1 2)(3 4)+[1](10 20)
11 12  23 24
      (1 2)(3 4)+(1 2 3)(4 5)
LENGTH ERROR
|      (1 2)(3 4)+(1 2 3)(4 5)
|                ^
      (1 2)(3 4)+1 2 3
LENGTH ERROR
|      (1 2)(3 4)+1 2 3
|                ^
      (1 2)'ab'+1
DOMAIN ERROR
|      (1 2)'ab'+1
|               ^
      ⍝ = and ≠ give a simple result when every item is a simple scalar
      1 'a'=1 'b'
1 0
      1 'a'≠1 'b'
0 1
      (1 2)(3 4)=(1 2)(3 5)
1 1  1 0
      ⍝ Each item takes its own type; overflow is redone for that item only
      (1 2)(1.5 2)×2
2 4  3 4
      (4611686018427387904 1)(1 2)+4611686018427387904
9.223372037E18 4.611686018E18  4611686018427387905 4611686018427387906
      ⍝ An empty result keeps the prototype
      ⍴(0⍴⊂1 2)+0⍴⊂3 4
0
      

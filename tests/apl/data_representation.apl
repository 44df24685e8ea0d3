CLEAR WS
      ⍝ Bytes and bits of numbers
      ⎕AF 82 ⎕DR 7
7 0 0 0 0 0 0 0
      11 ⎕DR 'A'
0 1 1 0 0 0 0 1
      1 ⎕DR 1 0 1
1 0 1 0 0 0 0 0
      ⍝ Characters as integers and floats of fixed widths, least significant first
      163 ⎕DR 'AB'
25185
      323 ⎕DR 'ABCD'
1684234849
      83 ⎕DR ⎕AF 221
¯35
      643 ⎕DR 1 2
1 2
      645 ⎕DR 1.5
1.5
      325 ⎕DR 4⍴⎕AV[1]
0
      ⍝ Code 2 with sizes and byte orders
      2 ⎕DR 1.5
4609434218613702656
      3 ⎕DR 2 ⎕DR 1.5
1.5
      2 1 ⎕DR 'AB'
97 98
      2 2 2 ⎕DR 'ABCD'
25185 25699
      2 2 ⎕DR 'ABCD'
24930 25444
      ¯2 2 ⎕DR 'AB'
25185
      ⍝ Code 4: each element in s bytes
      ⎕AF 4 2 ⎕DR 258
1 2
      ⎕AF 4 2 1 ⎕DR 258
2 1
      ⍴4 ⎕DR 1 2
16
      ⍝ A character argument keeps its shape under 82
      ⍴82 ⎕DR 2 3⍴'ABCDEF'
2 3
      ⍴163 ⎕DR ''
0
      ⍝ Errors
      4 1 ⎕DR 300
DOMAIN ERROR
|      4 1 ⎕DR 300
|          ^
      323 ⎕DR 'AB'
LENGTH ERROR
|      323 ⎕DR 'AB'
|          ^
      2 3 ⎕DR 'ABCDEFGH'
LENGTH ERROR
|      2 3 ⎕DR 'ABCDEFGH'
|          ^
      82 0 ⎕DR 'AB'
LENGTH ERROR
|      82 0 ⎕DR 'AB'
|           ^
      5 ⎕DR 5
DOMAIN ERROR
|      5 ⎕DR 5
|        ^
      12 ⎕DR 5
DOMAIN ERROR
|      12 ⎕DR 5
|         ^
      2 1 ⎕DR 5
DOMAIN ERROR
|      2 1 ⎕DR 5
|          ^
      83 ⎕DR 5
DOMAIN ERROR
|      83 ⎕DR 5
|         ^
      'A' ⎕DR 5
DOMAIN ERROR
|      'A' ⎕DR 5
|          ^
      (1 1⍴2) ⎕DR 5
RANK ERROR
|      (1 1⍴2)⎕DR 5
|             ^
      1 2 3 4 ⎕DR 5
LENGTH ERROR
|      1 2 3 4 ⎕DR 5
|              ^
      2 0 3 ⎕DR 5
DOMAIN ERROR
|      2 0 3 ⎕DR 5
|            ^
      2.5 ⎕DR 5
DOMAIN ERROR
|      2.5 ⎕DR 5
|          ^
      82 ⎕DR (1 2)(3 4)
DOMAIN ERROR
|      82 ⎕DR(1 2)(3 4)
|         ^
      ⍝ Bytes that make no number are refused
      645 ⎕DR 8⍴⎕AV[256]
DOMAIN ERROR
|      645 ⎕DR 8⍴⎕AV[256]
|          ^
      

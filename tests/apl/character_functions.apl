CLEAR WS
      ⍝ ⎕UCS both ways
      ⎕UCS 'A'
65
      ⎕UCS 65
A
      ⎕UCS 2 2⍴'⍳⍴AB'
9075 9076
  65   66
      ⎕UCS 9075 9076
⍳⍴
      ⍝ Numbers beyond the 16-bit range or negative give the question mark
      ⎕UCS 65536 ¯1
??
      ⎕UCS 65.5
DOMAIN ERROR
|      ⎕UCS 65.5
|      ^
      ⎕UCS 65.0
A
      ⍴⎕UCS ''
0
      ⍴⎕UCS ⍳0
0
      ⍝ ⎕AF: the character codes themselves
      ⎕IO←0
      (⎕AF ⎕AV)≡⍳256
1
      ⎕IO←1
      ⎕AF 'AB'
97 98
      ⎕AF 97 98
AB
      ⎕AF 256
DOMAIN ERROR
|      ⎕AF 256
|      ^
      ⎕AF ¯1
DOMAIN ERROR
|      ⎕AF ¯1
|      ^
      ⎕AF 97.5
DOMAIN ERROR
|      ⎕AF 97.5
|      ^
      ⍝ ⎕DR: the representation of an array's type
      ⎕DR 1 0 1
1
      ⎕DR 1 2
2
      ⎕DR 1.5
3
      ⎕DR 'a'
4
      ⎕DR (1 2)(3)
6
      ⎕DR 1 'a'
6
      ⍝ ⎕DBR: leading, trailing and repeated blanks go
      ⎕DBR '  A  B  '
A B
      ⍴⎕DBR '    '
0
      ⍴⎕DBR 'A'
1
      ',' ⎕DBR 'A , B,  C'
A,B,C
      ⍝ Blanks that are not delimiters are kept as they stand
      ',' ⎕DBR 'A  B ,C'
A  B,C
      ', ' ⎕DBR 'A  B ,  C'
A B,C
      ',,' ⎕DBR 'A'
DOMAIN ERROR
|      ',,' ⎕DBR 'A'
|           ^
      ⎕DBR 2 2⍴'AB'
RANK ERROR
|      ⎕DBR 2 2⍴'AB'
|      ^
      ⎕DBR 5
DOMAIN ERROR
|      ⎕DBR 5
|      ^
      1 ⎕DBR 'A'
DOMAIN ERROR
|      1 ⎕DBR 'A'
|        ^
      ⍝ ⎕BOX: a vector cut into padded rows, a matrix joined into a vector
      ⎕BOX 'AB CDE'
AB
CDE
      ⍴⎕BOX 'AB CDE'
2 3
      ⎕BOX ⎕BOX 'AB CDE'
AB CDE
      ⍴'/' ⎕BOX 'A/BC/'
3 2
      '/' ⎕BOX 'A/BC/'
A
BC

      ⎕BOX 1 2 0 3 4 5
1 2 0
3 4 5
      0 9 ⎕BOX 1 2 0 3 4 5
1 2 9
3 4 5
      ⎕BOX 2 3⍴1 2 0 3 0 0
1 2 0 3
      ⎕DR 0.5 ⎕BOX 1 0 1
3
      '/' ⎕BOX 2 3⍴'AB CD '
AB/CD
      'AB' ⎕BOX 1 2
DOMAIN ERROR
|      'AB' ⎕BOX 1 2
|           ^
      '/' ⎕BOX 1 2
DOMAIN ERROR
|      '/' ⎕BOX 1 2
|          ^
      1 2 3 ⎕BOX 1 2
LENGTH ERROR
|      1 2 3 ⎕BOX 1 2
|            ^
      ⎕BOX 2 2 2⍴1
RANK ERROR
|      ⎕BOX 2 2 2⍴1
|      ^
      ⍝ ⎕1421: nine characters for every four bytes of the array's block
      ⍴⎕1421 5
54
      ¯9↑⎕1421 5
00000000
      ⍝ ⎕TR: host text to APL characters and back
      (1 ⎕TR ¯1 ⎕TR ⎕A,⎕D)≡⎕A,⎕D
1
      ⎕AF ¯1 ⎕TR ⎕A
65 66 67 68 69 70 71 72 73 74 75 76 77 78 79 80 81 82 83 84 85 86 87 88 89 90
      ⎕AF 1 ⎕TR ⎕AF 65 66 97
97 98 225
      ⍴1 ⎕TR 2 3⍴'ABCDEF'
2 3
      ⎕AF ¯1 ⎕TR 97 98
65 66
      2 ⎕TR 'A'
DOMAIN ERROR
|      2 ⎕TR 'A'
|        ^
      (1 1) ⎕TR 'A'
LENGTH ERROR
|      (1 1)⎕TR 'A'
|           ^
      'A' ⎕TR 'A'
DOMAIN ERROR
|      'A' ⎕TR 'A'
|          ^
      1 ⎕TR 256
DOMAIN ERROR
|      1 ⎕TR 256
|        ^
      

CLEAR WS
      ⍝ A transpose is the gather of the ravel by a matrix of positions: at tile and block edges, for every type
      ∇R←CHK M;r;c
[1] r←1↑⍴M ⋄ c←1↓⍴M
[2] R←(⍉M)≡(⌽⍴M)⍴(,M)[,(⍳c)∘.+c×¯1+⍳r]
[3] ∇
      CHK¨(1 9⍴⍳9)(9 1⍴⍳9)(8 8⍴⍳64)(9 13⍴⍳117)(257 3⍴⍳771)(3 300⍴⍳900)(300 257⍴⍳77100)
1 1 1 1 1 1 1
      CHK¨(1 65⍴1 0 0)(65 1⍴1 1 0)(64 64⍴1 0 1 1 0)(67 130⍴1 0 0 1 1 0 1)(129 63⍴0 1 1)(3 200⍴1 0)(200 3⍴0 0 1 1 0)
1 1 1 1 1 1 1
      CHK¨(70 130⍴'ABCDEFG')(1 100⍴'XY')(65 1⍴'Q R')(9 17⍴÷⍳13)(257 9⍴0.5 ¯2.25)
1 1 1 1 1
      CHK¨(9 10⍴1 'A' (2 3) 'BC' (⊂4 5) 6 7.5)(2 3⍴(1 2) 3 'A' 'BC')
1 1
      ⍴¨⍉¨(0 5⍴0)(5 0⍴1)(0 3⍴'')(0 0⍴⊂1 2)
5 0  0 5  3 0  0 0
      B←67 130⍴1 0 0 1 1 0 1
      (⍉B)≡⍉⍉⍉B
1
      (,⍉2 65⍴1 0 0)≡130⍴1 0 0
1
      +/,⍉B
4977
      ⍝ Planes of a rank-3 transpose: reversed axes, one axis kept in place, and diagonals
      A←3 70 9⍴⍳1890
      (⍉A)≡3 2 1⍉A
1
      (1 3 2⍉A)[2;6;7]=A[2;7;6]
1
      (⍉A)[8;69;3]=A[3;69;8]
1
      ,(2 1 3⍉A)[2;3;]≡A[3;2;]
1
      D←3 4 3⍴⍳36
      1 2 1⍉D
 1  4  7 10
14 17 20 23
27 30 33 36
      1 2 1⍉D>17
0 0 0 0
0 0 1 1
1 1 1 1
      1 1 1⍉D
1 17 33
      1 1⍉5 5⍴1 0 0
1 1 1 1 1
      ⎕IO←0
      1 0⍉2 3⍴⍳6
0 3
1 4
2 5
      0 1 0⍉D
 1  4  7 10
14 17 20 23
27 30 33 36
      ⎕IO←1
      BB←3 70 65⍴1 0 1 1 0 0 0
      (⍉BB)[65;70;3]=BB[3;70;65]
1
      (+/,⍉BB)=+/,BB
1
      P←(⍴BB)⍴⍳×/⍴BB
      (⍉BB)≡(⌽⍴BB)⍴(,BB)[,⍉P]
1
      (1 3 2⍉BB)≡3 65 70⍴(,BB)[,1 3 2⍉P]
1
      (2 1 3⍉BB)≡70 3 65⍴(,BB)[,2 1 3⍉P]
1
      ⍝ Compress and expand count a Boolean mask a word at a time; the bits past its end are not counted
      M←65⍴1 0 1 1 0 0 1 1 1
      ⍴M/⍳65
43
      +/M/⍳65
1422
      +/(64⍴1)/⍳64
2080
      ⍴(0⍴1)/⍳0
0
      (1/5)(0/5)(⍴0/5)
5    0
      ⍴(130⍴0 1 1)⌿130 2⍴⍳260
86 2
      ⍴(130⍴0 1 1)/130 2⍴⍳260
LENGTH ERROR
|      ⍴(130⍴0 1 1)/130 2⍴⍳260
|                  ^
      ⍴(3⍴1 0)⌿3 130⍴⍳390
2 130
      (0 1 1/'ABC')(1 0 1\'XY')
BC X Y
      ⍴(~M)\(+/~M)⍴7
65
      (¯2↑M)/1 2
1
      1 0 1/1 2
LENGTH ERROR
|      1 0 1/1 2
|           ^
      (66⍴1)\⍳65
LENGTH ERROR
|      (66⍴1)\⍳65
|            ^
      ⍝ Gathering checks a block of indices at once: the error comes at any place in the block
      V←⍳1000
      V[(999⍴1),1001]
INDEX ERROR
|      V[(999⍴1),1001]
|      ^
      V[(600⍴2),0]
INDEX ERROR
|      V[(600⍴2),0]
|      ^
      V[¯1]
INDEX ERROR
|      V[¯1]
|      ^
      +/V[1000 1 513 512]
2026
      ⎕IO←0
      V[0 999]
1 1000
      V[1000]
INDEX ERROR
|      V[1000]
|      ^
      ⎕IO←1
      'ABCDE'[5 1 3]
EAC
      (1.5 2.5 3.5)[3 3 1]
3.5 3.5 1.5
      (1 0 1 1)[4 2]
1 0
      ⍴(⍳5)[0⍴1]
0
      ⍝ A catenation's result may take a block freed before it; nothing of that block shows
      Z←1E5⍴3.5 ⋄ ⎕EX'Z'
1
      Y←(⍳3),4 5
      Y
1 2 3 4 5
      'AB','CDE'
ABCDE
      1.5 2,3 4
1.5 2 3 4
      ⍴(1E4⍴2),1E4⍴⍳3
20000
      ⍝ Integer counts: each element repeated, a negative count giving fills, characters, nested items and large counts
      1 2 0 3/10 20 30 40
10 20 20 40 40 40
      2 ¯1 1/'ABC'
AA C
      1 ¯2 2/1.5 2.5 3.5
1.5 0 0 3.5 3.5
      ⍴(1E4⍴1 2 0 3)/⍳1E4
15000
      +/(1E4⍴1 2 0 3)/⍳1E4
75012500
      2 0 1/(1 2)'A'(3 4 5)
1 2  1 2  3 4 5
      ¯1 2/(1 2)'A'
0 0  AA
      (⍳4)/4 1⍴⍳4
1 1 1 1 1 1 1 1 1 1
2 2 2 2 2 2 2 2 2 2
3 3 3 3 3 3 3 3 3 3
4 4 4 4 4 4 4 4 4 4
      ⍴(⍳4)/2 4⍴⍳8
2 10
      (2*60)0/1 2
WS FULL
|      (2*60)0/1 2
|             ^
      (4⍴2*61)/⍳4
WS FULL
|      (4⍴2*61)/⍳4
|              ^
      0 0 0/⍳3

      1 2/⍳3
LENGTH ERROR
|      1 2/⍳3
|         ^
      ⍝ Rows and columns chosen by index: a run at a time along the last axis
      M←4 5⍴⍳20
      M[2 4;]
 6  7  8  9 10
16 17 18 19 20
      M[;5 1 2]
 5  1  2
10  6  7
15 11 12
20 16 17
      M[3;]
11 12 13 14 15
      M[;1]
1 6 11 16
      M[1 1;1 1]
1 1
1 1
      M[;1.0 2.0]
 1  2
 6  7
11 12
16 17
      M[;1.5]
DOMAIN ERROR
|      M[;1.5]
|      ^
      M[;6]
INDEX ERROR
|      M[;6]
|      ^
      M[0;1]
INDEX ERROR
|      M[0;1]
|      ^
      M[5;]
INDEX ERROR
|      M[5;]
|      ^
      M[2 5;9]
INDEX ERROR
|      M[2 5;9]
|      ^
      M[1 0 1 1;1]
INDEX ERROR
|      M[1 0 1 1;1]
|      ^
      M[;1 0 1]
INDEX ERROR
|      M[;1 0 1]
|      ^
      C←3 4⍴'ABCDEFGHIJKL'
      C[3 1;]
IJKL
ABCD
      C[;4 3]
DC
HG
LK
      N←2 3⍴(1 2)'A'(3 4 5)'B' 6 (⊂7)
      N[2;3 1]
7 B
      N[;2]
A 6
      A←2 3 4⍴⍳24
      A[2;;4 1]
16 13
20 17
24 21
      A[;3;]
 9 10 11 12
21 22 23 24
      A[1 2;2;]≡A[;2;]
1
      ⍴M[⍳0;]
0 5
      ⍴M[;⍳0]
4 0
      ⎕IO←0
      M[1 3;4 0]
10  6
20 16
      M[;5]
INDEX ERROR
|      M[;5]
|      ^
      ⎕IO←1
      (2000 3⍴⍳6000)[1999 2000;3 2 1]
5997 5996 5995
6000 5999 5998
      +/,(300 300⍴⍳90000)[⍳300;301-⍳300]
4050045000
      ⍝ A last index that counts up by one moves a run: to the axis's end, from before its start, past its end, breaking off
      M[;3 4 5]
 3  4  5
 8  9 10
13 14 15
18 19 20
      M[;4 5 6]
INDEX ERROR
|      M[;4 5 6]
|      ^
      M[;0 1 2]
INDEX ERROR
|      M[;0 1 2]
|      ^
      M[2 3;2 3 3]
 7  8  8
12 13 13
      M[;,2]
 2
 7
12
17
      (C[;2 3 4])(N[;2 3])
BCD  A  3 4 5
FGH  6      7
JKL
      ⎕IO←0
      M[3;2 3 4]
18 19 20
      M[;4 5]
INDEX ERROR
|      M[;4 5]
|      ^
      ⎕IO←1
      ⍝ Transposes whose rows are runs of the source go in registers: 64 by 64 characters, 8 by 8 words; every edge
      ∇R←CHK132 A;s
[1] s←⍴A
[2] R←(1 3 2⍉A)≡s[1 3 2]⍴(,A)[,((×/s[2 3])×¯1+⍳s[1])∘.+(⍳s[3])∘.+s[3]×¯1+⍳s[2]]
[3] ∇
      CHK132¨(2 67 130⍴'ABCDEFGHIJK')(1 64 64⍴⎕A)(2 16 33⍴'XYZ')(3 9 17⍴⍳459)(2 130 67⍴÷⍳13)(2 8 8⍴2*40)
1 1 1 1 1 1
      CHK¨(300 257⍴⎕A)(65 129⍴'AB')(16 16⍴'CDE')(17 15⍴'FG')(129 65⍴⍳7)(8 4⍴0.5)(4 8⍴⍳32)
1 1 1 1 1 1 1
      ⍝ ... result rows of whole cache lines start the squares at an aligned column; a large result is streamed
      CHK¨(24 16⍴⍳384)(16 40⍴0.25×⍳640)(8 9⍴⍳72)(16 24⍴1 'A' 2.5 (⊂'BC'))
1 1 1 1
      ⍝ Boolean planes: bands of whole 64 by 64 squares side by side, at any bit offset, beside cut ones
      CHK¨(200 130⍴1 0 0 1 1 0 1 0 1)(256 128⍴0 1 1)(128 64⍴1 0)(64 192⍴1 1 0 0 0)
1 1 1 1
      M←520 1032⍴⍳1E6 ⋄ T←⍉M
      (M≡⍉T),((+/T)≡+⌿M),(T[1;]≡M[;1]),(T[1032;]≡M[;1032]),T[;520]≡M[520;]
1 1 1 1 1
      M←T←0
      ⍝ Integer counts, each with its element: blocks of counts below one store's worth of elements are
      ⍝ written a store a count; a large or negative count, or the end of the result, sends its block count by count
      ∇R←K RC V;I
[1] I←∊K⍴¨⍳⍴K
[2] R←((K/V)≡V[I]),(K/(2,⍴V)⍴V)≡(2,⍴I)⍴V[I]
[3] ∇
      K←1000⍴1 2 0 3 ⋄ K4←K ⋄ K4[256 257]←4 31 ⋄ K32←K4 ⋄ K32[600]←32 ⋄ KZ←1000⍴0 0 1
      V←⍳1000 ⋄ F←÷V ⋄ C←1000⍴⎕A ⋄ N←(⍳¨1000⍴⍳3),¨'A' ⋄ X←1000⍴1 'B' 2.5 (3 4)
      ∊(K K4 K32 KZ)∘.RC V F C N X
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      (2 3 RC 7 8),(1 0 RC 'AB'),(0 5 RC 1.5 2.5),(2 1 RC 'CD' 'E'),(300⍴3) RC 300⍴'EF'
1 1 1 1 1 1 1 1 1 1
      KN←K4 ⋄ KN[255 256 1000]←¯2 ¯1 ¯3 ⋄ I←∊(|KN)⍴¨⍳1000
      (KN/V)≡(V×KN≥0)[I]
1
      D←C ⋄ D[(KN<0)/⍳1000]←' ' ⋄ (KN/C)≡D[I]
1
      

CLEAR WS
      ⍝ A single Boolean or integer constant left of a scalar function, with an array right of it: every lookahead, right arguments of every kind, pairs the short road declines, errors and their carets, and the free workspace
      N←7 ⋄ B←1 ⋄ Z←0 ⋄ V←10 20 30 ⋄ F←2.5 ⋄ C←'A'
      2+N<2
2
      2+N
9
      0=N
0
      5-B
4
      1∧B
1
      0∨Z
0
      3×N-1
18
      1+2
3
      1 2+N
8 9
      1 2 3
1 2 3
      ⍴1 2 3
3
      (1 2)+3
4 5
      M←10 ⋄ M 2+N
17 9
      -2+N
¯9
      ×1-N
¯1
      V[1+1]
20
      V[0+1]←99 ⋄ V
99 20 30
      (2+N)×3
27
      X←2+N ⋄ X
9
      ⍴2+N

      ⎕DR 1=B
1
      ⎕DR 0+B
2
      2+F
4.5
      2.5+N
9.5
      2÷N
0.2857142857
      2+V
101 22 32
      2+C
DOMAIN ERROR
|      2+C
|       ^
      'A'+2+N
DOMAIN ERROR
|      'A'+2+N
|         ^
      2∧N
DOMAIN ERROR
|      2^N
|       ^
      2+UNDEFINED
VALUE ERROR
|      2+UNDEFINED
|        ^
      1+9223372036854775807
9.223372037E18
      ¯9223372036854775807-2
¯9.223372037E18
      (2+N)(3+N)
9 10
      2+N ⋄ 3+N
9
10
      ⎕FX 'R←FIB N' '→2+N<2' 'R←(FIB N-1)+FIB N-2 ⋄ →0' 'R←N'
FIB
      FIB 15
610
      2+FIB 5
7
      ⎕FX 'R←UP N' 'R←1+N'
UP
      UP 41
42
      ⎕FX 'R←L K;I' 'I←0' 'T:I←1+I' '→T×⍳K>I' 'R←I'
L
      L 1000
1000
      ⎕FX 'R←G' 'A←⎕WA' 'R←1+N' 'R←A-⎕WA'
G
      ⎕FX 'R←H' 'A←⎕WA' 'R←2+N<2' 'R←A-⎕WA'
H
      ⎕FX 'R←J' 'A←⎕WA' 'R←1+2' 'R←A-⎕WA'
J
      W←⎕WA ⋄ G ⋄ H ⋄ J ⋄ W-⎕WA
72
56
56
64
      V1←1 ⋄ V2←2 ⋄ V3←3 ⋄ V4←1 2 3 ⋄ V5←4 ⋄ V6←5
      ⎕EX¨'V1' 'V3' 'V4' 'V5'
1  1  1  1
      W←⎕WA ⋄ G ⋄ H ⋄ J ⋄ W-⎕WA
40
56
56
0
      ⎕EX 'V2'
1
      W←⎕WA ⋄ G ⋄ H ⋄ J ⋄ W-⎕WA
40
56
56
0
      ⎕EX 'V6'
1
      W←⎕WA ⋄ G ⋄ H ⋄ J ⋄ W-⎕WA
40
56
56
0
      ⍝ Near a full workspace WS FULL comes where it came, at the same token, for a name, a computed value and a constant right of the constant
      ⎕FX 'R←FILLU K;W' 'W←(⎕WA-K)⍴'' ''' 'R←UP 41'
FILLU
      ⎕FX 'R←FILLH K;W' 'W←(⎕WA-K)⍴'' ''' 'R←2+N<2'
FILLH
      ⎕FX 'R←FILLC K;W' 'W←(⎕WA-K)⍴'' ''' 'R←1+2'
FILLC
      FILLU 8560
WS FULL
      )RESET
      FILLU 8568
WS FULL
UP[1] R←1+N
|         ^
      )RESET
      FILLU 8576
WS FULL
UP[1] R←1+N
|        ^
      )RESET
      FILLU 8616
WS FULL
UP[1] R←1+N
|        ^
      )RESET
      FILLU 8624
WS FULL
UP[1] R←1+N
|         ^
      )RESET
      FILLU 8704
WS FULL
UP[1] R←1+N
|         ^
      )RESET
      FILLU 8712
42
      )RESET
      FILLH 8296
WS FULL
FILLH[2] R←2+N<2
|              ^
      )RESET
      FILLC 8296
WS FULL
FILLC[2] R←1+2
|            ^
      )RESET
      FILLH 8304
WS FULL
FILLH[2] R←2+N<2
|            ^
      )RESET
      FILLC 8304
WS FULL
FILLC[2] R←1+2
|            ^
      )RESET
      FILLH 8328
WS FULL
FILLH[2] R←2+N<2
|            ^
      )RESET
      FILLC 8328
WS FULL
FILLC[2] R←1+2
|            ^
      )RESET
      FILLH 8336
2
      )RESET
      FILLC 8336
3
      )RESET
      )OFF

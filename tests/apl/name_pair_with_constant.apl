CLEAR WS
      ⍝ A variable's name, a scalar function and a single Boolean or integer constant: every lookahead left of the name and every item right of the constant, names and constants of every kind, pairs the short road declines, errors and their carets, branches, and the free workspace
      N←7 ⋄ B←1 ⋄ Z←0 ⋄ V←10 20 30 ⋄ F←2.5 ⋄ C←'A' ⋄ BIG←9223372036854775807 ⋄ M←2 3⍴⍳6
      N<2
0
      N-1
6
      N+1
8
      N×2
14
      N=0
0
      N≠7
0
      N≥7
1
      N⌈9
9
      N⌊3
3
      B∧1
1
      Z∨0
0
      B⍲1
0
      N∧1
DOMAIN ERROR
|      N^1
|       ^
      B+1
2
      ⎕DR B+1
2
      ⎕DR B=1
1
      BIG+1
9.223372037E18
      BIG-¯1
9.223372037E18
      F+1
3.5
      C+1
DOMAIN ERROR
|      C+1
|       ^
      V+1
11 21 31
      N÷2
3.5
      N+1 2
8 9
      UNDEFINED+1
VALUE ERROR
|      UNDEFINED+1
|      ^
      X←N-1 ⋄ X
6
      (N-1)
6
      (N-1)×3
18
      3×N-1
18
      -N-1
¯6
      ⍳N-5
1 2
      W←4 ⋄ W N-1
3 6
      2 N-1
1 6
      V[N-5]
20
      V[N-6]←99 ⋄ V
99 20 30
      M[N-6;N-5]
2
      M[1;N-5]
2
      N+/1
LENGTH ERROR
|      N+/1
|        ^
      N+¨1
8
      'A'+N-1
DOMAIN ERROR
|      'A'+N-1
|         ^
      1÷N-7
DOMAIN ERROR
|      1÷N-7
|       ^
      N-1)
SYNTAX ERROR
|      N-1)
      (N-1
SYNTAX ERROR
|      (N-1
|      ^
      N-1 ⋄ N-2
6
5
      (N-1)(N-2)
6 5
      N-1+N-2
1
      ⎕FX 'R←BR N' '→N-1' 'R←1 ⋄ →0' 'R←2 ⋄ →0' 'R←3'
BR
      (BR 3)(BR 4)(BR 5)
1 2 3
      ⎕FX 'R←LAB' 'R←L+1' 'L:R←R,L-1'
LAB
      LAB
3 1
      ⎕FX 'R←FIB N' '→2+N<2' 'R←(FIB N-1)+FIB N-2 ⋄ →0' 'R←N'
FIB
      FIB 15
610
      ⎕FX 'R←L K;I' 'I←0' 'T:I←I+1' '→T×⍳K>I' 'R←I'
L
      L 1000
1000
      ⎕FX 'R←G' 'A←⎕WA' 'R←N-1' 'R←A-⎕WA'
G
      ⎕FX 'R←H' 'A←⎕WA' 'R←2+N-1' 'R←A-⎕WA'
H
      ⎕FX 'R←J' 'A←⎕WA' 'R←(N<2)+N>1' 'R←A-⎕WA'
J
      W←⎕WA ⋄ G ⋄ H ⋄ J ⋄ W-⎕WA
72
56
64
32
      V1←1 ⋄ V2←2 ⋄ V3←3 ⋄ V4←1 2 3 ⋄ V5←4 ⋄ V6←5
      ⎕EX¨'V1' 'V3' 'V4' 'V5'
1  1  1  1
      W←⎕WA ⋄ G ⋄ H ⋄ J ⋄ W-⎕WA
40
56
64
0
      ⎕EX 'V2'
1
      W←⎕WA ⋄ G ⋄ H ⋄ J ⋄ W-⎕WA
40
56
64
0
      ⎕EX 'V6'
1
      W←⎕WA ⋄ G ⋄ H ⋄ J ⋄ W-⎕WA
40
56
64
0
      ⍝ Near a full workspace WS FULL comes where it came, at the same token, for the pair in a called function, alone and under another pair
      ⎕FX 'R←UPN N' 'R←N-1'
UPN
      ⎕FX 'R←FILLN K;W' 'W←(⎕WA-K)⍴'' ''' 'R←UPN 41'
FILLN
      ⎕FX 'R←FILLM K;W' 'W←(⎕WA-K)⍴'' ''' 'R←N<2'
FILLM
      ⎕FX 'R←FILLP K;W' 'W←(⎕WA-K)⍴'' ''' 'R←2+N-1'
FILLP
      FILLN 8560
WS FULL
      )RESET
      FILLN 8568
WS FULL
UPN[1] R←N-1
|           ^
      )RESET
      FILLN 8600
WS FULL
UPN[1] R←N-1
|          ^
      )RESET
      FILLN 8608
WS FULL
UPN[1] R←N-1
|         ^
      )RESET
      FILLN 8616
WS FULL
UPN[1] R←N-1
|         ^
      )RESET
      FILLN 8624
WS FULL
UPN[1] R←N-1
|          ^
      )RESET
      FILLN 8704
WS FULL
UPN[1] R←N-1
|          ^
      )RESET
      FILLN 8712
40
      )RESET
      FILLM 8280
WS FULL
FILLM[1] W←(⎕WA-K)⍴' '
|                  ^
      )RESET
      FILLM 8288
0
      )RESET
      FILLP 8296
WS FULL
FILLP[2] R←2+N-1
|              ^
      )RESET
      FILLP 8304
WS FULL
FILLP[2] R←2+N-1
|            ^
      )RESET
      FILLP 8328
WS FULL
FILLP[2] R←2+N-1
|            ^
      )RESET
      FILLP 8336
8
      )RESET
      )OFF

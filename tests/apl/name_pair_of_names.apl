CLEAR WS
      ⍝ Two variables' names either side of a scalar function: every lookahead left of the left name, pairs the short road declines, errors and their carets, branches and loops, and the free workspace
      N←7 ⋄ K←2 ⋄ B←1 ⋄ Z←0 ⋄ V←10 20 30 ⋄ F←2.5 ⋄ C←'A' ⋄ BIG←9223372036854775807 ⋄ ONE←1 ⋄ M←2 3⍴⍳6
      N+K
9
      N-K
5
      N×K
14
      N<K
0
      N≥K
1
      N⌈K
7
      N⌊K
2
      B∧Z
0
      B∨Z
1
      B⍱Z
0
      N∧K
DOMAIN ERROR
|      N^K
|       ^
      ⎕DR B+B
2
      ⎕DR B=Z
1
      BIG+ONE
9.223372037E18
      F+K
4.5
      C+K
DOMAIN ERROR
|      C+K
|       ^
      V+K
12 22 32
      N÷K
3.5
      N+UNDEFINED
VALUE ERROR
|      N+UNDEFINED
|        ^
      UNDEFINED+N
VALUE ERROR
|      UNDEFINED+N
|      ^
      X←N-K ⋄ X
5
      (N-K)×K
10
      K×N-K
10
      -N-K
¯5
      W←4 ⋄ W N-K
2 5
      V[N-K+B+B+B]
20
      V[K-B]←99 ⋄ V
99 20 30
      M[B;N-K+B+B]
3
      'A'+N-K
DOMAIN ERROR
|      'A'+N-K
|         ^
      1÷Z×N
DOMAIN ERROR
|      1÷Z×N
|       ^
      N-K)
SYNTAX ERROR
|      N-K)
      (N-K
SYNTAX ERROR
|      (N-K
|      ^
      (N-K)(K-N)
5 ¯5
      N-K+N-K
0
      ⎕FX 'R←LOOP N;I' 'R←0 ⋄ I←0' 'L:R←R+I' 'I←I+1' '→(I<N)/L'
LOOP
      LOOP 100
4950
      ⎕FX 'R←A SUM B' 'R←A+B'
SUM
      3 SUM 4
7
      ⎕FX 'R←LAB' 'R←L+L' 'L:R←R,L-L'
LAB
      LAB
4 0
      ⎕FX 'R←G' 'A←⎕WA' 'R←N-K' 'R←A-⎕WA'
G
      ⎕FX 'R←H' 'A←⎕WA' 'R←K+N-K' 'R←A-⎕WA'
H
      W←⎕WA ⋄ G ⋄ H ⋄ W-⎕WA
64
40
32
      ⍝ Near a full workspace WS FULL comes where it came, at the same token, for the pair in a called function, alone and under another pair
      ⎕FX 'R←UPN N' 'R←N-K'
UPN
      ⎕FX 'R←FILLN J;W' 'W←(⎕WA-J)⍴'' ''' 'R←UPN 41'
FILLN
      ⎕FX 'R←FILLM J;W' 'W←(⎕WA-J)⍴'' ''' 'R←(N<K)+N>K'
FILLM
      FILLN 8552
WS FULL
      )RESET
      FILLN 8560
WS FULL
UPN[1] R←N-K
|          ^
      )RESET
      FILLN 8568
WS FULL
UPN[1] R←N-K
|         ^
      )RESET
      FILLN 8584
WS FULL
UPN[1] R←N-K
|          ^
      )RESET
      FILLN 8672
39
      )RESET
      FILLM 8312
WS FULL
FILLM[2] R←(N<K)+N>K
|                ^
      )RESET
      FILLM 8320
1
      )RESET
      )OFF

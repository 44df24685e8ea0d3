CLEAR WS
      ⍝ Two variables' names either side of a scalar function: every lookahead left of the left name, pairs the short road declines, errors and their carets, branches and loops, and the free workspace
      )CLEAR 200K
WS Size = 200KB
CLEAR WS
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
      ⎕FX 'R←G' 'R←N-K'
G
      ⎕FX 'R←H' 'R←K+N-K'
H
      ⍝ The free workspace read at the prompt is back after each line, with holes of a scalar's size waiting, with one, with none
      WA←0
      WA←⎕WA
      G ⋄ H
5
7
      WA-⎕WA
0
      V1←1 ⋄ V2←2 ⋄ V3←3 ⋄ V4←1 2 3 ⋄ V5←4 ⋄ V6←5
      ⎕EX¨'V1' 'V3' 'V4' 'V5'
1  1  1  1
      WA←⎕WA
      G ⋄ H
5
7
      WA-⎕WA
0
      ⎕EX 'V2'
1
      WA←⎕WA
      G ⋄ H
5
7
      WA-⎕WA
0
      ⎕EX 'V6'
1
      WA←⎕WA
      G ⋄ H
5
7
      WA-⎕WA
0
      ⍝ In a workspace filled to the byte: the pair in a called function, alone and under another pair
      ⎕FX 'R←UPN N' 'R←N-K'
UPN
      ⍝ TRY runs the function named FILLER leaving ROOM bytes after its fill and answers 1 when it gives the value EXPECT; 2 when it gives WS FULL, in its fill or in the line after it, and, run again with room, gives EXPECT; 0 for anything else, or when the names NAMES no longer hold SAVED.  SWEEP tries ROOM every 8 bytes from a fill that cannot leave it to one that leaves plenty: some values, some WS FULL and nothing else
      ⎕FX 'R←EXPECT TRY ROOM' ':Try' 'R←EXPECT≡⍎FILLER,'' '',⍕ROOM' ':CatchIf 1 3≡⎕ET' 'R←2×EXPECT≡⍎FILLER,'' 1E9''' ':CatchAll' 'R←0' ':EndTry' 'R←R×SAVED≡⍎NAMES'
TRY
      ⎕FX 'R←EXPECT SWEEP FILLER;OUTCOMES' 'OUTCOMES←(⊂EXPECT) TRY¨8000+8×⍳325' 'R←(∨/OUTCOMES=1),(∨/OUTCOMES=2),+/OUTCOMES=0'
SWEEP
      ⎕FX 'R←FILLN ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←UPN 41'
FILLN
      ⎕FX 'R←FILLM ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←(N<K)+N>K'
FILLM
      NAMES←'N K B Z V F C BIG ONE M W' ⋄ SAVED←⍎NAMES
      NOERROR←⎕ES 0 0
      WA←⎕WA
      39 SWEEP 'FILLN'
1 1 0
      1 SWEEP 'FILLM'
1 1 0
      NOERROR←⎕ES 0 0
      WA-⎕WA
0
      ⍝ WS FULL where the line needs far more than is left, with no error information kept from before: the function stays suspended with its fill; given room back, the line resumes and gives its value, or → clears it; either way the free workspace is back and the names keep their values
      ⎕FX 'R←FILLB ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←(+/⍳2000)+(UPN 41)+(N<K)+N>K'
FILLB
      NOERROR←⎕ES 0 0
      WA←⎕WA
      FILLB 12000
WS FULL
FILLB[2] R←(+/⍳2000)+(UPN 41)+(N<K)+N>K
|              ^
      FULL←''
      →⎕LC
2001040
      )SI
      WA-⎕WA
0
      FILLB 12000
WS FULL
FILLB[2] R←(+/⍳2000)+(UPN 41)+(N<K)+N>K
|              ^
      →
      )SI
      WA-⎕WA
0
      N K B Z V F C BIG ONE M W
7 2 1 0  99 20 30  2.5 A 9223372036854775807 1   1 2 3   4
|                                                 4 5 6
      )OFF

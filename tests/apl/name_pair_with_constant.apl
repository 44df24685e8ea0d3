CLEAR WS
      ⍝ A variable's name, a scalar function and a single Boolean or integer constant: every lookahead left of the name and every item right of the constant, names and constants of every kind, pairs the short road declines, errors and their carets, branches, and the free workspace
      )CLEAR 200K
WS Size = 200KB
CLEAR WS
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
      ⎕FX 'R←G' 'R←N-1'
G
      ⎕FX 'R←H' 'R←2+N-1'
H
      ⎕FX 'R←J' 'R←(N<2)+N>1'
J
      ⍝ The free workspace read at the prompt is back after each line, with holes of a scalar's size waiting, with one, with none
      WA←0
      WA←⎕WA
      G ⋄ H ⋄ J
6
8
1
      WA-⎕WA
0
      V1←1 ⋄ V2←2 ⋄ V3←3 ⋄ V4←1 2 3 ⋄ V5←4 ⋄ V6←5
      ⎕EX¨'V1' 'V3' 'V4' 'V5'
1  1  1  1
      WA←⎕WA
      G ⋄ H ⋄ J
6
8
1
      WA-⎕WA
0
      ⎕EX 'V2'
1
      WA←⎕WA
      G ⋄ H ⋄ J
6
8
1
      WA-⎕WA
0
      ⎕EX 'V6'
1
      WA←⎕WA
      G ⋄ H ⋄ J
6
8
1
      WA-⎕WA
0
      ⍝ In a workspace filled to the byte: the pair in a called function, alone and under another pair
      ⎕FX 'R←UPN N' 'R←N-1'
UPN
      ⍝ TRY runs the function named FILLER leaving ROOM bytes after its fill and answers 1 when it gives the value EXPECT; 2 when it gives WS FULL, in its fill or in the line after it, and, run again with room, gives EXPECT; 0 for anything else, or when the names NAMES no longer hold SAVED.  SWEEP tries ROOM every 8 bytes from a fill that cannot leave it to one that leaves plenty: some values, some WS FULL and nothing else
      ⎕FX 'R←EXPECT TRY ROOM' ':Try' 'R←EXPECT≡⍎FILLER,'' '',⍕ROOM' ':CatchIf 1 3≡⎕ET' 'R←2×EXPECT≡⍎FILLER,'' 1E9''' ':CatchAll' 'R←0' ':EndTry' 'R←R×SAVED≡⍎NAMES'
TRY
      ⎕FX 'R←EXPECT SWEEP FILLER;OUTCOMES' 'OUTCOMES←(⊂EXPECT) TRY¨8000+8×⍳325' 'R←(∨/OUTCOMES=1),(∨/OUTCOMES=2),+/OUTCOMES=0'
SWEEP
      ⎕FX 'R←FILLN ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←UPN 41'
FILLN
      ⎕FX 'R←FILLM ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←N<2'
FILLM
      ⎕FX 'R←FILLP ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←2+N-1'
FILLP
      NAMES←'N B Z V F C BIG M W' ⋄ SAVED←⍎NAMES
      NOERROR←⎕ES 0 0
      WA←⎕WA
      40 SWEEP 'FILLN'
1 1 0
      0 SWEEP 'FILLM'
1 1 0
      8 SWEEP 'FILLP'
1 1 0
      NOERROR←⎕ES 0 0
      WA-⎕WA
0
      ⍝ WS FULL where the line needs far more than is left, with no error information kept from before: the function stays suspended with its fill; given room back, the line resumes and gives its value, or )SIC clears it; either way the free workspace is back and the names keep their values
      ⎕FX 'R←FILLB ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←(+/⍳2000)+(UPN 41)+(N<2)+2+N-1'
FILLB
      NOERROR←⎕ES 0 0
      WA←⎕WA
      FILLB 12000
WS FULL
FILLB[2] R←(+/⍳2000)+(UPN 41)+(N<2)+2+N-1
|              ^
      FULL←''
      →⎕LC
2001048
      )SI
      WA-⎕WA
0
      FILLB 12000
WS FULL
FILLB[2] R←(+/⍳2000)+(UPN 41)+(N<2)+2+N-1
|              ^
      )SIC
      )SI
      WA-⎕WA
0
      N B Z V F C BIG M W
7 1 0  99 20 30  2.5 A 9223372036854775807   1 2 3   4
|                                             4 5 6
      )OFF

CLEAR WS
      ⍝ A single Boolean or integer constant left of a scalar function, with an array right of it: every lookahead, right arguments of every kind, pairs the short road declines, errors and their carets, and the free workspace
      )CLEAR 200K
WS Size = 200KB
CLEAR WS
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
      ⎕FX 'R←G' 'R←1+N'
G
      ⎕FX 'R←H' 'R←2+N<2'
H
      ⎕FX 'R←J' 'R←1+2'
J
      ⍝ The free workspace read at the prompt is back after each line, with holes of a scalar's size waiting, with one, with none
      WA←0
      WA←⎕WA
      G ⋄ H ⋄ J
8
2
3
      WA-⎕WA
0
      V1←1 ⋄ V2←2 ⋄ V3←3 ⋄ V4←1 2 3 ⋄ V5←4 ⋄ V6←5
      ⎕EX¨'V1' 'V3' 'V4' 'V5'
1  1  1  1
      WA←⎕WA
      G ⋄ H ⋄ J
8
2
3
      WA-⎕WA
0
      ⎕EX 'V2'
1
      WA←⎕WA
      G ⋄ H ⋄ J
8
2
3
      WA-⎕WA
0
      ⎕EX 'V6'
1
      WA←⎕WA
      G ⋄ H ⋄ J
8
2
3
      WA-⎕WA
0
      ⍝ In a workspace filled to the byte: a name, a computed value and a constant right of the constant, in a called function and in the filling one
      ⍝ TRY runs the function named FILLER leaving ROOM bytes after its fill and answers 1 when it gives the value EXPECT; 2 when it gives WS FULL, in its fill or in the line after it, and, run again with room, gives EXPECT; 0 for anything else, or when the names NAMES no longer hold SAVED.  SWEEP tries ROOM every 8 bytes from a fill that cannot leave it to one that leaves plenty: some values, some WS FULL and nothing else
      ⎕FX 'R←EXPECT TRY ROOM' ':Try' 'R←EXPECT≡⍎FILLER,'' '',⍕ROOM' ':CatchIf 1 3≡⎕ET' 'R←2×EXPECT≡⍎FILLER,'' 1E9''' ':CatchAll' 'R←0' ':EndTry' 'R←R×SAVED≡⍎NAMES'
TRY
      ⎕FX 'R←EXPECT SWEEP FILLER;OUTCOMES' 'OUTCOMES←(⊂EXPECT) TRY¨8000+8×⍳325' 'R←(∨/OUTCOMES=1),(∨/OUTCOMES=2),+/OUTCOMES=0'
SWEEP
      ⎕FX 'R←FILLU ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←UP 41'
FILLU
      ⎕FX 'R←FILLH ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←2+N<2'
FILLH
      ⎕FX 'R←FILLC ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←1+2'
FILLC
      NAMES←'N B Z V F C' ⋄ SAVED←⍎NAMES
      NOERROR←⎕ES 0 0
      WA←⎕WA
      42 SWEEP 'FILLU'
1 1 0
      2 SWEEP 'FILLH'
1 1 0
      3 SWEEP 'FILLC'
1 1 0
      NOERROR←⎕ES 0 0
      WA-⎕WA
0
      ⍝ WS FULL where the line needs far more than is left, with no error information kept from before: the function stays suspended with its fill; given room back, the line resumes and gives its value, or )SIC clears it; either way the free workspace is back and the names keep their values
      ⎕FX 'R←FILLB ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←(+/⍳2000)+(UP 41)+(2+N<2)+1+2'
FILLB
      NOERROR←⎕ES 0 0
      WA←⎕WA
      FILLB 12000
WS FULL
FILLB[2] R←(+/⍳2000)+(UP 41)+(2+N<2)+1+2
|              ^
      FULL←''
      →⎕LC
2001047
      )SI
      WA-⎕WA
0
      FILLB 12000
WS FULL
FILLB[2] R←(+/⍳2000)+(UP 41)+(2+N<2)+1+2
|              ^
      )SIC
      )SI
      WA-⎕WA
0
      N B Z V F C
7 1 0  99 20 30  2.5 A
      )OFF

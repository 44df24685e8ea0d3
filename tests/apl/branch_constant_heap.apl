CLEAR WS
      ⍝ A branch to a constant gives back all the room it takes, with holes of its value's size waiting, with one, with none; the free workspace read at the prompt after a line is what it was before; in a workspace filled to the byte a line of branches gives its value or WS FULL, never anything else
      )CLEAR 200K
WS Size = 200KB
CLEAR WS
      ⎕FX 'R←G' 'R←1' '→4' 'R←0' 'R←R+1'
G
      ⎕FX 'R←FIB N' '→2+N<2' 'R←(FIB N-1)+FIB N-2 ⋄ →0' 'R←N'
FIB
      ⎕FX 'R←LOC N;A;B' 'A←N+1' 'B←A×2 ⋄ →3+A>3' 'R←A+B ⋄ →0' 'R←B-A'
LOC
      N←7 ⋄ WA←0
      WA←⎕WA
      G ⋄ FIB 10
2
55
      WA-⎕WA
0
      ⍝ Many scalar temporaries in one line, then calls of a function with locals
      WA←⎕WA
      (1+2×3-N)+(N×4-N÷2)-(N*2)+(N⌈1)⌊(3|N)+N≥5
¯54.5
      WA-⎕WA
0
      LOC¨⍳5
6 9 4 5 6
      WA-⎕WA
0
      ⍝ Three holes of the value's size, one of another size
      V1←1 ⋄ V2←2 ⋄ V3←3 ⋄ V4←1 2 3 ⋄ V5←4 ⋄ V6←5
      ⎕EX¨'V1' 'V3' 'V4' 'V5'
1  1  1  1
      WA←⎕WA
      G ⋄ FIB 10
2
55
      WA-⎕WA
0
      ⍝ The last hole of the value's size
      ⎕EX 'V2'
1
      WA←⎕WA
      G ⋄ FIB 10
2
55
      WA-⎕WA
0
      ⎕EX 'V6'
1
      WA←⎕WA
      G ⋄ FIB 10
2
55
      WA-⎕WA
0
      ⍝ TRY runs the function named FILLER leaving ROOM bytes after its fill and answers 1 when it gives the value EXPECT; 2 when it gives WS FULL, in its fill or in the line after it, and, run again with room, gives EXPECT; 0 for anything else, or when the names NAMES no longer hold SAVED.  SWEEP tries ROOM every 8 bytes from a fill that cannot leave it to one that leaves plenty: some values, some WS FULL and nothing else
      ⎕FX 'R←EXPECT TRY ROOM' ':Try' 'R←EXPECT≡⍎FILLER,'' '',⍕ROOM' ':CatchIf 1 3≡⎕ET' 'R←2×EXPECT≡⍎FILLER,'' 1E9''' ':CatchAll' 'R←0' ':EndTry' 'R←R×SAVED≡⍎NAMES'
TRY
      ⎕FX 'R←EXPECT SWEEP FILLER;OUTCOMES' 'OUTCOMES←(⊂EXPECT) TRY¨8000+8×⍳325' 'R←(∨/OUTCOMES=1),(∨/OUTCOMES=2),+/OUTCOMES=0'
SWEEP
      ⎕FX 'R←FILLG ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←G'
FILLG
      ⎕FX 'R←FILLF ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←FIB 4'
FILLF
      S←'ab' (2 2⍴⍳4) ⍬ 2.5 ⋄ NAMES←'N S' ⋄ SAVED←⍎NAMES
      NOERROR←⎕ES 0 0
      WA←⎕WA
      2 SWEEP 'FILLG'
1 1 0
      3 SWEEP 'FILLF'
1 1 0
      NOERROR←⎕ES 0 0
      WA-⎕WA
0
      ⍝ WS FULL where the line needs far more than is left, with no error information kept from before: the function stays suspended with its fill; given room back, the line resumes and gives its value, or → clears it; either way the free workspace is back
      ⎕FX 'R←FILLB ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←(+/⍳2000)+G+FIB 4'
FILLB
      NOERROR←⎕ES 0 0
      WA←⎕WA
      FILLB 12000
WS FULL
FILLB[2] R←(+/⍳2000)+G+FIB 4
|              ^
      FULL←''
      →⎕LC
2001005
      )SI
      WA-⎕WA
0
      FILLB 12000
WS FULL
FILLB[2] R←(+/⍳2000)+G+FIB 4
|              ^
      →
      )SI
      WA-⎕WA
0
      N S
7 ab   1 2     2.5
|       3 4
      )OFF

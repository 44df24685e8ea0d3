CLEAR WS
      ⍝ Each short road with the workspace nearly full: the value or WS FULL, never a damaged workspace
      )CLEAR 200K
WS Size = 200KB
CLEAR WS
      A←5 ⋄ B←7 ⋄ F←2.5 ⋄ T←⊂¨⍳100 ⋄ C←0 ⋄ Z←0 ⋄ WA←0
      ⎕FX 'R←LOOPSUM;I' 'R←0' ':For I :In ⍳5' 'R←R+I' ':EndFor'
LOOPSUM
      ⎕FX 'R←CALL N;L' 'L←N' 'R←L+1'
CALL
      ⎕FX 'R←LOOPCHARS;I' 'R←''''' ':For I :In ''abc''' 'R←I,R' ':EndFor'
LOOPCHARS
      ⍝ At the prompt, with a few hundred bytes left after the fill, each road that needs little gives its value; the search that needs a table gives WS FULL at the index function and changes nothing
      :For ROOM :In 1200 400 200 ⋄ W←(⎕WA-ROOM)⍴' ' ⋄ C←A+B ⋄ Z←⎕EX 'W' ⋄ A B F C ⋄ W←(⎕WA-ROOM)⍴' ' ⋄ C←F×A-B ⋄ Z←⎕EX 'W' ⋄ A B F C ⋄ W←(⎕WA-ROOM)⍴' ' ⋄ C←-A ⋄ Z←⎕EX 'W' ⋄ A B F C ⋄ :EndFor
5 7 2.5 12
5 7 2.5 ¯5
5 7 2.5 ¯5
5 7 2.5 12
5 7 2.5 ¯5
5 7 2.5 ¯5
5 7 2.5 12
5 7 2.5 ¯5
5 7 2.5 ¯5
      :For ROOM :In 1200 400 200 ⋄ W←(⎕WA-ROOM)⍴' ' ⋄ C←⍳A ⋄ Z←⎕EX 'W' ⋄ A B F C ⋄ W←(⎕WA-ROOM)⍴' ' ⋄ C←⍳1 ⋄ Z←⎕EX 'W' ⋄ A B F C ⋄ W←(⎕WA-ROOM)⍴' ' ⋄ C←A=B ⋄ Z←⎕EX 'W' ⋄ A B F C ⋄ :EndFor
5 7 2.5  1 2 3 4 5
5 7 2.5  1
5 7 2.5 0
5 7 2.5  1 2 3 4 5
5 7 2.5  1
5 7 2.5 0
5 7 2.5  1 2 3 4 5
5 7 2.5  1
5 7 2.5 0
      W←(⎕WA-200)⍴' '
      C←+/T⍳T
WS FULL
|      C←+/T⍳T
|           ^
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      LOOPSUM ⋄ CALL 1 ⋄ LOOPCHARS ⋄ +/T⍳T
15
2
cba
5050
      ⍝ In a function's line in a workspace filled to the byte: each road, a constant's pairs, and a variable copied into a name without a value.  TRY runs the function named FILLER leaving ROOM bytes after its fill and answers 1 when it gives the value EXPECT; 2 when it gives WS FULL, in its fill or in the line after it, and, run again with room, gives EXPECT; 0 for anything else, or when the names NAMES no longer hold SAVED.  SWEEP tries ROOM every 8 bytes from a fill that cannot leave it to one that leaves plenty: some values, some WS FULL and nothing else
      ⎕FX 'R←EXPECT TRY ROOM' ':Try' 'R←EXPECT≡⍎FILLER,'' '',⍕ROOM' ':CatchIf 1 3≡⎕ET' 'R←2×EXPECT≡⍎FILLER,'' 1E9''' ':CatchAll' 'R←0' ':EndTry' 'R←R×SAVED≡⍎NAMES'
TRY
      ⎕FX 'R←EXPECT SWEEP FILLER;OUTCOMES' 'OUTCOMES←(⊂EXPECT) TRY¨8000+8×⍳325' 'R←(∨/OUTCOMES=1),(∨/OUTCOMES=2),+/OUTCOMES=0'
SWEEP
      ROADS←'C←A+B' 'C←F×A-B' 'C←-A' 'C←⍳A' 'C←⍳1' 'C←A=B' 'C←+/T⍳T' 'C←LOOPSUM' 'C←CALL CALL A' 'C←LOOPCHARS' 'C←1+2×3-A' 'C←A'
      VALUES←12 ¯5 ¯5 (⍳5) (,1) 0 5050 15 7 'cba' ¯3 5
      :For I :In ⍳⍴ROADS ⋄ Z←⎕FX (('R←FILL',⍕I),' ROOM;FULL') 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' (I⊃ROADS) 'R←C' ⋄ :EndFor
      ⎕FX 'R←FILLD ROOM;FULL' 'Z←⎕EX ''D''' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'D←A' 'R←D'
FILLD
      NAMES←'A B F T' ⋄ SAVED←⍎NAMES ⋄ D←0
      NOERROR←⎕ES 0 0
      WA←⎕WA
      ⊃VALUES SWEEP¨(⊂'FILL'),¨⍕¨⍳⍴ROADS
1 1 0
1 1 0
1 1 0
1 1 0
1 1 0
1 1 0
1 1 0
1 1 0
1 1 0
1 1 0
1 1 0
1 1 0
      5 SWEEP 'FILLD'
1 1 0
      NOERROR←⎕ES 0 0
      WA-⎕WA
0
      ⍝ WS FULL where the line needs far more than is left, with no error information kept from before: the function stays suspended with its fill; given room back, the line resumes and gives its value, or )SIC clears it; either way the free workspace is back and the names keep their values
      ⎕FX 'R←FILLB ROOM;FULL' 'FULL←(0⌈⎕WA-ROOM)⍴'' ''' 'R←(+/⍳2000)+LOOPSUM+(CALL CALL A)+(+/T⍳T)+A+B'
FILLB
      NOERROR←⎕ES 0 0
      WA←⎕WA
      FILLB 12000
WS FULL
FILLB[2] R←(+/⍳2000)+LOOPSUM+(CALL CALL A)+(+/T⍳T)+A+B
|              ^
      FULL←''
      →⎕LC
2006084
      )SI
      WA-⎕WA
0
      FILLB 12000
WS FULL
FILLB[2] R←(+/⍳2000)+LOOPSUM+(CALL CALL A)+(+/T⍳T)+A+B
|              ^
      )SIC
      )SI
      WA-⎕WA
0
      A B F T≡SAVED
1
      )OFF

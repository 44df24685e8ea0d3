CLEAR WS
      ⍝ Each short road with the workspace nearly full: the value or WS FULL, never a damaged workspace
      A←5 ⋄ B←7 ⋄ F←2.5 ⋄ T←⊂¨⍳100
      ⎕FX 'R←LOOPSUM;I' 'R←0' ':For I :In ⍳5' 'R←R+I' ':EndFor'
LOOPSUM
      ⎕FX 'R←CALL N;L' 'L←N' 'R←L+1'
CALL
      ⎕FX 'R←LOOPCHARS;I' 'R←''''' ':For I :In ''abc''' 'R←I,R' ':EndFor'
LOOPCHARS
      W←(⎕WA-1200)⍴' '
      C←A+B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 12
      W←(⎕WA-1200)⍴' '
      C←F×A-B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-1200)⍴' '
      C←-A
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-1200)⍴' '
      C←⍳A
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5  1 2 3 4 5
      W←(⎕WA-1200)⍴' '
      C←⍳1
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5  1
      W←(⎕WA-1200)⍴' '
      C←A=B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-1200)⍴' '
      C←+/T⍳T
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 5050
      W←(⎕WA-1200)⍴' '
      C←LOOPSUM
WS FULL
LOOPSUM[1] R←0
|             ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 5050
      W←(⎕WA-1200)⍴' '
      C←CALL CALL A
WS FULL
CALL[1] L←N
|          ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 5050
      W←(⎕WA-1200)⍴' '
      C←LOOPCHARS
WS FULL
LOOPCHARS[1] R←''
|               ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 5050
      W←(⎕WA-800)⍴' '
      C←A+B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 12
      W←(⎕WA-800)⍴' '
      C←F×A-B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-800)⍴' '
      C←-A
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-800)⍴' '
      C←⍳A
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5  1 2 3 4 5
      W←(⎕WA-800)⍴' '
      C←⍳1
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5  1
      W←(⎕WA-800)⍴' '
      C←A=B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-800)⍴' '
      C←+/T⍳T
WS FULL
|      C←+/T⍳T
|           ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-800)⍴' '
      C←LOOPSUM
WS FULL
LOOPSUM[1] R←0
|             ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-800)⍴' '
      C←CALL CALL A
WS FULL
CALL[1] L←N
|          ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-800)⍴' '
      C←LOOPCHARS
WS FULL
LOOPCHARS[1] R←''
|               ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-400)⍴' '
      C←A+B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 12
      W←(⎕WA-400)⍴' '
      C←F×A-B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-400)⍴' '
      C←-A
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-400)⍴' '
      C←⍳A
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5  1 2 3 4 5
      W←(⎕WA-400)⍴' '
      C←⍳1
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5  1
      W←(⎕WA-400)⍴' '
      C←A=B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-400)⍴' '
      C←+/T⍳T
WS FULL
|      C←+/T⍳T
|           ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-400)⍴' '
      C←LOOPSUM
WS FULL
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-400)⍴' '
      C←CALL CALL A
WS FULL
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-400)⍴' '
      C←LOOPCHARS
WS FULL
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-200)⍴' '
      C←A+B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 12
      W←(⎕WA-200)⍴' '
      C←F×A-B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-200)⍴' '
      C←-A
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-200)⍴' '
      C←⍳A
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5  1 2 3 4 5
      W←(⎕WA-200)⍴' '
      C←⍳1
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5  1
      W←(⎕WA-200)⍴' '
      C←A=B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-200)⍴' '
      C←+/T⍳T
WS FULL
|      C←+/T⍳T
|           ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-200)⍴' '
      C←LOOPSUM
WS FULL
|      C←LOOPSUM
|        ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-200)⍴' '
      C←CALL CALL A
WS FULL
|      C←CALL CALL A
|             ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-200)⍴' '
      C←LOOPCHARS
WS FULL
|      C←LOOPCHARS
|        ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-120)⍴' '
      C←A+B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 12
      W←(⎕WA-120)⍴' '
      C←F×A-B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-120)⍴' '
      C←-A
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-120)⍴' '
      C←⍳A
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5  1 2 3 4 5
      W←(⎕WA-120)⍴' '
      C←⍳1
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5  1
      W←(⎕WA-120)⍴' '
      C←A=B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-120)⍴' '
      C←+/T⍳T
WS FULL
|      C←+/T⍳T
|           ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-120)⍴' '
      C←LOOPSUM
WS FULL
|      C←LOOPSUM
|        ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-120)⍴' '
      C←CALL CALL A
WS FULL
|      C←CALL CALL A
|             ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-120)⍴' '
      C←LOOPCHARS
WS FULL
|      C←LOOPCHARS
|        ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-80)⍴' '
      C←A+B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 12
      W←(⎕WA-80)⍴' '
      C←F×A-B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-80)⍴' '
      C←-A
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-80)⍴' '
      C←⍳A
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5  1 2 3 4 5
      W←(⎕WA-80)⍴' '
      C←⍳1
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5  1
      W←(⎕WA-80)⍴' '
      C←A=B
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-80)⍴' '
      C←+/T⍳T
WS FULL
|      C←+/T⍳T
|           ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-80)⍴' '
      C←LOOPSUM
WS FULL
|      C←LOOPSUM
|        ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-80)⍴' '
      C←CALL CALL A
WS FULL
|      C←CALL CALL A
|             ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-80)⍴' '
      C←LOOPCHARS
WS FULL
|      C←LOOPCHARS
|        ^
      )RESET
      ⎕EX 'W'
1
      A B F C
5 7 2.5 0
      W←(⎕WA-48)⍴' '
WS FULL
|      W←(⎕WA-48)⍴' '
|                ^
      C←A+B
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 12
      W←(⎕WA-48)⍴' '
WS FULL
|      W←(⎕WA-48)⍴' '
|                ^
      C←F×A-B
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-48)⍴' '
WS FULL
|      W←(⎕WA-48)⍴' '
|                ^
      C←-A
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-48)⍴' '
WS FULL
|      W←(⎕WA-48)⍴' '
|                ^
      C←⍳A
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5  1 2 3 4 5
      W←(⎕WA-48)⍴' '
WS FULL
|      W←(⎕WA-48)⍴' '
|                ^
      C←⍳1
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5  1
      W←(⎕WA-48)⍴' '
WS FULL
|      W←(⎕WA-48)⍴' '
|                ^
      C←A=B
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 0
      W←(⎕WA-48)⍴' '
WS FULL
|      W←(⎕WA-48)⍴' '
|                ^
      C←+/T⍳T
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 5050
      W←(⎕WA-48)⍴' '
WS FULL
|      W←(⎕WA-48)⍴' '
|                ^
      C←LOOPSUM
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 15
      W←(⎕WA-48)⍴' '
WS FULL
|      W←(⎕WA-48)⍴' '
|                ^
      C←CALL CALL A
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 7
      W←(⎕WA-48)⍴' '
WS FULL
|      W←(⎕WA-48)⍴' '
|                ^
      C←LOOPCHARS
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 cba
      W←(⎕WA-24)⍴' '
WS FULL
|      W←(⎕WA-24)⍴' '
|                ^
      C←A+B
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 12
      W←(⎕WA-24)⍴' '
WS FULL
|      W←(⎕WA-24)⍴' '
|                ^
      C←F×A-B
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-24)⍴' '
WS FULL
|      W←(⎕WA-24)⍴' '
|                ^
      C←-A
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 ¯5
      W←(⎕WA-24)⍴' '
WS FULL
|      W←(⎕WA-24)⍴' '
|                ^
      C←⍳A
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5  1 2 3 4 5
      W←(⎕WA-24)⍴' '
WS FULL
|      W←(⎕WA-24)⍴' '
|                ^
      C←⍳1
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5  1
      W←(⎕WA-24)⍴' '
WS FULL
|      W←(⎕WA-24)⍴' '
|                ^
      C←A=B
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 0
      W←(⎕WA-24)⍴' '
WS FULL
|      W←(⎕WA-24)⍴' '
|                ^
      C←+/T⍳T
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 5050
      W←(⎕WA-24)⍴' '
WS FULL
|      W←(⎕WA-24)⍴' '
|                ^
      C←LOOPSUM
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 15
      W←(⎕WA-24)⍴' '
WS FULL
|      W←(⎕WA-24)⍴' '
|                ^
      C←CALL CALL A
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 7
      W←(⎕WA-24)⍴' '
WS FULL
|      W←(⎕WA-24)⍴' '
|                ^
      C←LOOPCHARS
      )RESET
      ⎕EX 'W'
0
      A B F C
5 7 2.5 cba
      LOOPSUM ⋄ CALL 1 ⋄ LOOPCHARS ⋄ +/T⍳T
15
2
cba
5050
      ⍝ Constants and their pairs, and a variable copied into an unset name, at the edge of WS FULL
      ⎕EX 'C'
1
      W←(⎕WA-112)⍴' '
      C←1+2×3-A
      )RESET
      ⎕EX 'W'
1
      W←(⎕WA-108)⍴' '
      C←1+2×3-A
WS FULL
|      C←1+2×3-A
|           ^
      )RESET
      ⎕EX 'W'
1
      W←(⎕WA-112)⍴' '
      D←A
      )RESET
      ⎕EX 'W'
1
      W←(⎕WA-104)⍴' '
      E←A
      )RESET
      ⎕EX 'W'
1
      A C D
5 ¯3 5
      ⎕NC 'E'
2
      

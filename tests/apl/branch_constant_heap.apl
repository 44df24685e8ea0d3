CLEAR WS
      ⍝ A branch to a constant gives the free workspace back as it found it, with holes of its value's size waiting, with one, with none; in nearly full workspaces WS FULL moves from token to token as the room shrinks by 8 bytes at a time
      ⎕FX 'R←G' 'A←⎕WA' '→3' 'R←A-⎕WA' '→0' 'R←0'
G
      ⎕FX 'R←FIB N' '→2+N<2' 'R←(FIB N-1)+FIB N-2 ⋄ →0' 'R←N'
FIB
      ⎕FX 'R←FILLG K;W' 'W←(⎕WA-K)⍴'' ''' 'R←G'
FILLG
      ⎕FX 'R←FILLF K;W' 'W←(⎕WA-K)⍴'' ''' 'R←FIB 4'
FILLF
      W←⎕WA ⋄ G ⋄ FIB 10 ⋄ W-⎕WA
40
55
64
      ⍝ Three holes of the value's size, one of another size
      V1←1 ⋄ V2←2 ⋄ V3←3 ⋄ V4←1 2 3 ⋄ V5←4 ⋄ V6←5
      ⎕EX¨'V1' 'V3' 'V4' 'V5'
1  1  1  1
      W←⎕WA ⋄ G ⋄ FIB 10 ⋄ W-⎕WA
8
55
0
      ⍝ The last hole of the value's size
      ⎕EX 'V2'
1
      W←⎕WA ⋄ G ⋄ FIB 10 ⋄ W-⎕WA
8
55
0
      ⎕EX 'V6'
1
      W←⎕WA ⋄ G ⋄ FIB 10 ⋄ W-⎕WA
8
55
0
      FILLG 8608
WS FULL
G[1] A←⎕WA
|       ^
      )RESET
      FILLG 8616
WS FULL
G[3] R←A-⎕WA
|         ^
      )RESET
      FILLG 8624
8
      FILLF 8980
WS FULL
FIB[2] R←(FIB N-1)+FIB N-2 ⋄ →0
|                   ^
      )RESET
      FILLF 8988
WS FULL
      )RESET
      FILLF 9044
WS FULL
      )RESET
      FILLF 9052
WS FULL
FIB[1] →2+N<2
|            ^
      )RESET
      FILLF 9220
WS FULL
FIB[1] →2+N<2
|         ^
      )RESET
      FILLF 9228
WS FULL
FIB[2] R←(FIB N-1)+FIB N-2 ⋄ →0
|                   ^
      )RESET
      FILLF 10388
WS FULL
FIB[1] →2+N<2
|         ^
      )RESET
      FILLF 10396
3
      )OFF

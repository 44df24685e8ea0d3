CLEAR WS
      ⍝ a workspace to copy from
      A←1 2 3
      B←'text'
      N←(1 2)('ab' (3 4⍴⍳12))
      L←2 2⍴'A N '
      V←'B A'
      ∇R←INC X
[1] R←X+1
[2] ∇
      ∇Z←(F TWICE)X
[1] Z←F F X
[2] ∇
      )GROUP G A INC
      )SAVE SRC
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      ⍝ the names listed, and only those
      )COPY SRC A INC
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )NMS
A.2     INC.3
      INC A
2 3 4
      ⍝ missing names are reported
      )COPY SRC Z NOSUCH B
~SAVED  [-0-9/.:]+ [-0-9/.:]+
NOT FOUND: Z NOSUCH
      B
text
      ⍝ protected copy leaves names that have a value
      A←'mine'
      )PCOPY SRC A N
~SAVED  [-0-9/.:]+ [-0-9/.:]+
NOT COPIED: A
      A
mine
      N
1 2  ab   1  2  3  4
|          5  6  7  8
|          9 10 11 12
      ⍝ names held in a character variable of the saved workspace: a matrix gives one per row, a vector one
      )CLEAR
CLEAR WS
      )COPY SRC (L)
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )NMS
A.2     N.2
      )CLEAR
CLEAR WS
      )COPY SRC (V)
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )NMS
B.2
      )COPY SRC (NOSUCH)
~SAVED  [-0-9/.:]+ [-0-9/.:]+
NOT FOUND: NOSUCH
      ⍝ a group brings its members
      )CLEAR
CLEAR WS
      )COPY SRC G
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )NMS
A.2     G.5     INC.3
      )GRP G
A       INC
      ⍝ everything
      )CLEAR
CLEAR WS
      )SCOPY SRC
      )NMS
A.2     B.2     G.5     INC.3   L.2     N.2     TWICE.4 V.2
      INC TWICE 5
7
      N
1 2  ab   1  2  3  4
|          5  6  7  8
|          9 10 11 12
      ⍝ protected copy of everything
      )CLEAR
CLEAR WS
      B←0
      )PCOPY SRC
~SAVED  [-0-9/.:]+ [-0-9/.:]+
NOT COPIED: B
      B
0
      ⍝ a suspended function is replaced; with another header its level is damaged
      )CLEAR
CLEAR WS
      ∇INC
[1] ⎕←÷0
[2] ∇
      INC
DOMAIN ERROR
INC[1] ⎕←÷0
|         ^
      )COPY SRC INC
~SAVED  [-0-9/.:]+ [-0-9/.:]+
SI DAMAGE
      )SI
INC[¯1] *
      )SIC
      INC 1
2
      ⍝ a damaged file is refused and changes nothing
      )HOST head -c 3000 SRC.aws > BAD.aws

      )COPY BAD A
WS DAMAGED: the file is too short
      ⍝ missing and locked workspaces
      )COPY NOWS A
WS NOT FOUND
      )SAVE 0 LOCKED:KEY
~[-0-9/.:]+ [-0-9/.:]+
      )COPY 0 LOCKED A
WS LOCKED
      )COPY 0 LOCKED:KEY INC
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      

CLEAR WS
      ⍝ SI with an empty state indicator prints nothing
      )SI
      ∇G X;Y
[1] Y←X
[2] F X
[3] ∇
      ∇F X;A
[1] A←1
[2] 1÷X
[3] ∇
      G 0
DOMAIN ERROR
F[2] 1÷X
|      ^
      ⍝ newest level first, the suspended one starred
      )SI
F[2] *
G[2]
      G 0
DOMAIN ERROR
F[2] 1÷X
|      ^
      )SI
F[2] *
G[2]
F[2] *
G[2]
      )SI 3
F[2] *
G[2]
F[2] *
      ⍝ the local names of each level
      )SINL
F[2] *  X       A
G[2]    X       Y
F[2] *  X       A
G[2]    X       Y
      ⍝ each level's line, no star, a caret under the newest one's error, and
      ⍝ the session's line pending under each suspended level and the oldest
      )SIS
F[2]
1÷X
| ^
G[2]
F X
*       G 0
F[2]
1÷X
G[2]
F X
*       G 0
      )SIS 3
F[2]
1÷X
| ^
G[2]
F X
*       G 0
F[2]
1÷X
      ⍝ SIC n clears n levels, SIC all of them
      )SIC 2
      )SI
F[2] *
G[2]
      )SIC
      )SI
      ⍝ a level that executes text shows the text pending in it
      ∇H
[1] ⍎'F 0'
[2] ∇
      H
DOMAIN ERROR
F[2] 1÷X
|      ^
      )SIS
F[2]
1÷X
| ^
*       F 0
H[1]
⍎'F 0'
*       H
      )SIC
      ⍝ LIB lists the library's workspaces, sorted, or those with a first letter
      )WSID BETA
WAS CLEAR WS
      )SSAVE
      )WSID ALPHA
WAS BETA
      )SSAVE
      )LIB
ALPHA       BETA
      )LIB B
BETA
      )TIME
~[-0-9/.:]+ [-0-9/.:]+
      )DROP BETA
~[-0-9/.:]+ [-0-9/.:]+
      )LIB
ALPHA
      )SDROP ALPHA
      )LIB
      

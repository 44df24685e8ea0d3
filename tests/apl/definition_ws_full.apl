CLEAR WS
      )CLEAR 512K
WS Size = 512KB
CLEAR WS
      ⍝ The workspace filled so that closing a new function finds no room
      Y←(⌊(⎕WA-1000)÷8)⍴1.5
      Y2←(⎕WA-72)⍴'a'
      ⍝ It is given up, and the session is back at immediate level
      ∇R←F
[1] R←1
[2] ∇
WS FULL
      )SI
      )ERASE Y
      ⍴Y2
1000
      ⎕NC 'F'
0
      ⍝ An edited function with room for its fix time is kept as edited
      ∇R←G
[1] R←1
[2] ∇
      Y←(⌊(⎕WA-1000)÷8)⍴1.5
      Y3←(⎕WA-72)⍴'a'
      ∇G
[2] [1] R←2
[2] ∇
WS FULL
      )ERASE Y Y3
      G
2
      ⎕CR 'G'
R←G
R←2
      ⍝ The filler goes: the workspace has room again
      )ERASE Y2
      ⎕WA>100000
1
      

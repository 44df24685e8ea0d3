CLEAR WS
      ⍝ A runaway recursion fills the workspace, but leaves the session room
      ⍝ to recover: typed lines, the editor, → and )SIC still work
      )CLEAR 200K
WS Size = 200KB
CLEAR WS
      ∇R←F N;L
[1] L←10⍴N
[2] R←F N+1
[3] ∇
      F 1
WS FULL
F[2] R←F N+1
|       ^
      ⍝ The suspended functions hold their local data: no room for more data
      )SI 2
F[2] *
F[2]
      ⍴A←5000⍴2
WS FULL
|      ⍴A←5000⍴2
|             ^
      2+2
4
      ∇G
[1] 'g'
[2] ∇
      ⍝ → leaves the suspended functions and frees what they held
      →
      )SI
      ⍴A←5000⍴2
5000
      G
g
      ⍝ )SIC frees every level of the state indicator at once
      F 1
WS FULL
F[2] R←F N+1
|       ^
      F 1
WS FULL
      ⍴B←5000⍴2
WS FULL
|      ⍴B←5000⍴2
|             ^
      )SIC
      )SI
      ⍴B←5000⍴2
5000
      ⍝ SIC n frees the n newest levels, SICL all of them
      F 1
WS FULL
F[2] R←F N+1
|          ^
      )SIC 1
      )SICL
      ⍴C←5000⍴2
5000
      

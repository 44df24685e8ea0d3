CLEAR WS
      ⍝ S is shared with processor 3; F localises S and is suspended, then offers its own T
      3 ⎕SVO 'S'
2
      ∇F;S;T
[1] S←'local'
[2] 3 ⎕SVO 'T'
[3] ÷0
[4] ∇
      F
2
DOMAIN ERROR
F[3] ÷0
     ^
      ⎕SVO 'S T'
0 2
      )SAVE SHARED
~[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}
      ⍝ loaded in a new session, neither the local T nor the global S under F's frame is shared
      )CLEAR
CLEAR WS
      )LOAD SHARED
~SAVED  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}
      )SI
F[3] *
      ⎕SVO 'S T'
0 0
      S
local
      →
      )SI
      ⎕SVO 'S T'
0 0
      ⎕NC 2 1⍴'ST'
0 0
      ⍝ the name can be offered again
      3 ⎕SVO 'S'
2
      )OFF

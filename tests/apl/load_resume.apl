CLEAR WS
      ⍝ a function that saves the workspace through executed text, with a local name
      ∇R←F;X
[1] X←'local'
[2] 'before'
[3] ⍎')SAVE RESUME'
[4] R←'after ',X
[5] ∇
      F
before
~[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}

after local
      ⍝ loaded later, the function resumes at the line after the save, its local in place
      )CLEAR
CLEAR WS
      )LOAD RESUME
~SAVED  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}
after local
      )SI
      X
VALUE ERROR
|      X
|      ^
      ⍝ the save in executed text typed in the session resumes nothing: the state indicator is empty
      ⍎')SAVE RESUME2'
~[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}

      )CLEAR
CLEAR WS
      )LOAD RESUME2
~SAVED  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}
      )SI
      ⍝ a function suspended on an error and saved from the session is not resumed by the load
      ∇G
[1] 'in G'
[2] ÷0
[3] 'not reached'
[4] ∇
      G
in G
DOMAIN ERROR
G[2] ÷0
     ^
      )SAVE RESUME3
~[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}
      )CLEAR
CLEAR WS
      )LOAD RESUME3
~SAVED  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}
      )SI
G[2] *
      ⍝ the same function saving in executed text on the line before the error resumes into it
      )SIC
      )ERASE G
      ∇G
[1] 'in G'
[2] ⍎')SAVE RESUME4'
[3] ÷0
[4] 'not reached'
[5] ∇
      G
in G
~[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}

DOMAIN ERROR
G[3] ÷0
     ^
      )CLEAR
CLEAR WS
      )LOAD RESUME4
~SAVED  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}
DOMAIN ERROR
G[3] ÷0
     ^
      )SI
G[3] *
      )OFF

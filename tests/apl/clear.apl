CLEAR WS
      ⍝ CLEAR, in any spelling of its first four letters
      )CLEAR
CLEAR WS
      )clear
CLEAR WS
      )ClEaRaLl
CLEAR WS
      )CLEAR    
CLEAR WS
      ⍝ A clear workspace has the initial settings again
      ⎕IO←0
      ⎕PP←3
      )CLEAR
CLEAR WS
      ⎕IO
1
      ⎕PP
10
      ⎕PW
80
      ⍝ A size of 0 is CLEAR itself
      )CLEAR 0
CLEAR WS
      

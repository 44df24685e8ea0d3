CLEAR WS
      ⍝ Character input: a line read after the text on the session's line
      ⍞←'      ' ⋄ X←⍞
      hello
      ⍴X
11
      X
|      hello
      ⍝ the prompt's characters become ⎕PR's, blank by default
      ⎕PR←'*'
      ⍞←'      ' ⋄ X←⍞
      hello
      X
******hello
      ⎕PR←''
      ⍞←'      ' ⋄ X←⍞
      hello
      X≡'      hello'
1
      ∇R←ASK
[1] R←⍞
[2] ∇
      ⍞←'      ' ⋄ ASK
      from a function
|      from a function
      

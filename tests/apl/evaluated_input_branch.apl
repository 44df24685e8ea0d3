CLEAR WS
      ⍝ A branch typed at evaluated input ends that input line without a
      ⍝ value; the workspace and the state indicator stay as they were
      X←⎕
⎕:
      →0
VALUE ERROR
|      X←⎕
|      ^
      X
VALUE ERROR
|      X
|      ^
      ⍝ A statement after the branch gives the input its value
      Y←⎕
⎕:
      →0 ⋄ 7
      Y
7
      1+⍎'⎕'
⎕:
      →2
VALUE ERROR
|      1+⍎'⎕'
|       ^
      ∇R←ASK
[1] R←⎕
[2] 'line two'
[3] R←'line three'
[4] ∇
      ASK
⎕:
      →3
VALUE ERROR
ASK[1] R←⎕
|       ^
      )SI
ASK[1] *
      →3
line three
      )SI
      ∇ASK2
[1] ⎕
[2] 'line two'
[3] 'line three'
[4] ∇
      ASK2
⎕:
      →3
line two
line three
      ⍝ → alone leaves the input and the function that asked
      ASK
⎕:
      →
      )SI
      ⍝ An error asks again
      Z←⎕
⎕:
      (2
SYNTAX ERROR
|      (2
|      ^
⎕:
      ←3
SYNTAX ERROR
|      ←3
⎕:
      4
      Z
4
      ⎕NL 2 3
ASK
ASK2
Y
Z
      

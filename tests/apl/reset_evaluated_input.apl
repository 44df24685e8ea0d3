CLEAR WS
      WORK←'precious' (⍳100)
      ⎕FX 'R←F N' '1÷0'
F
      ⍝ F suspended from evaluated input; clearing its level clears the input too
      ⎕
⎕:
      F 7
DOMAIN ERROR
F[1] 1÷0
|      ^
      )SI
F[1] *
      )RESET 1
      )SI
      →0
      0⍴⊂⍬

      →
      ⍴WORK
2
      ⍝ The same under a function that read the input: it is left suspended
      ⎕FX 'G' 'X←⎕' 'X'
G
      G
⎕:
      F 7
DOMAIN ERROR
F[1] 1÷0
|      ^
      )RESET 1
      )SI
G[1] *
      )RESET
      ⍴WORK
2
      

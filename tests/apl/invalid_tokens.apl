CLEAR WS
      ⍝ A token no statement accepts, read where a statement starts, inside it and at its left end
      {
SYNTAX ERROR
|      {
|      ^
      2+{3
SYNTAX ERROR
|      2+{3
|        ^
      1 2}3
SYNTAX ERROR
|      1 2}3
|         ^
      (}3)
SYNTAX ERROR
|      (}3)
|       ^
      2÷}
SYNTAX ERROR
|      2÷}
|        ^
      }+1
SYNTAX ERROR
|      }+1
|      ^
      ⍝ read after a step that left a value, and before one that would take it
      A←1
      A}
SYNTAX ERROR
|      A}
|       ^
      A}2
SYNTAX ERROR
|      A}2
|       ^
      2+A}
SYNTAX ERROR
|      2+A}
|         ^
      ⍝ in evaluated text, and on a function's line, where the line stays in the state indicator
      ⍎'2+{3'
⍎ SYNTAX ERROR
|      2+{3
|        ^
      ⍎'}'
⍎ SYNTAX ERROR
|      }
|      ^
      ∇R←F
[1] R←2+{3
[2] ∇
      F
SYNTAX ERROR
F[1] R←2+{3
|         ^
      )SI
F[1] *
      )RESET
      ∇R←G N
[1] →(N>0)/2 ⋄ R←} ⋄ →0
[2] R←N+}
[3] ∇
      G 0
SYNTAX ERROR
G[1] →(N>0)/2 ⋄ R←} ⋄ →0
|                  ^
      G 1
SYNTAX ERROR
G[2] R←N+}
|         ^
      )RESET
      ⍝ a group's name, which stands for no item, read alone, inside a statement and in a function
      B←2
      )GROUP GR A B
      GR
SYNTAX ERROR
|      GR
|      ^
      1+GR
SYNTAX ERROR
|      1+GR
|        ^
      GR+1
SYNTAX ERROR
|      GR+1
|      ^
      ∇R←H
[1] R←GR
[2] ∇
      H
SYNTAX ERROR
H[1] R←GR
|       ^
      )RESET
      ⍝ the error is caught like any other, and the function goes on from the catch
      ∇R←SAFE X
[1] :Try
[2] R←X+}
[3] :CatchAll
[4] R←'caught'
[5] :EndTry
[6] ∇
      SAFE 1
caught
      ⍝ and a class's method reads a group's name through the member lookup
      ∇K {
{K}:
      ∇R←M
[1] R←GR
[2] ∇
{K}:
      }
      O←⎕NEW 'K'
      O.M
SYNTAX ERROR
K.M[1] R←GR
|         ^
      )RESET
      

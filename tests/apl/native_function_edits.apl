CLEAR WS
      ⍝ an edit that leaves no declaration on the first line makes an ordinary defined function, niladic without result as its header says
      ⎕NA '↓I4 kovanative|Answer'
      ∇Answer[1]7
[2] ∇
      Answer
7
      X←Answer
7
VALUE ERROR
|      X←Answer
|      ^
      ⎕CR 'Answer'
Answer
7
      'Add' ⎕NA '↓I4 kovanative|AddPair I4 I4'
      Add 2 3
5
      ∇Add[1]R←2+3
[2] ∇
      Add
      R
5
      Add 2 3
VALUE ERROR
|      Add 2 3
|      ^
      ⍝ a lamp in a quoted text is no declaration
      ⎕NA '↓I4 kovanative|Answer'
      ∇Answer[1]T←'↓I4 kovanative⍝Answer'
[2] ∇
      Answer
      T
↓I4 kovanative⍝Answer
      ⍝ a deleted declaration leaves an empty function
      ⎕NA '↓I4 kovanative|Answer'
      ∇Answer[∆1]
[2] ∇
      Answer
      ⍝ a new header makes a new function whose lines run
      ⎕NA '↓I4 kovanative|Answer'
      ∇Answer
[2] [0] R←Answer
[1] [1] R←8
[2] ∇
      Answer+1
9
      ⍝ ⎕NA declares it anew
      ⎕NA '↓I4 kovanative|Answer'
      Answer
42
      ⍝ a declaration that stays calls the library, its lines after it unrun, with the result and argument it now declares
      ∇Answer[2]R←9
[3] ∇
      Answer
42
      ∇Answer[1]⍝↓I4 kovanative|AddPair I4 I4
[2] ∇
      Answer 2 3
5
      ⎕NA '↓kovanative|Reset U4'
      ∇Reset[1]  ⍝↓I4 kovanative|Answer
[2] ∇
      X←Reset
      X
42
      )OFF

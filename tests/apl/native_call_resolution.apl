CLEAR WS
      ⍝ a function redefined with another library calls that library's entry
      ⎕NA '↓I4 kovanative|Answer'
      Answer
42
      ⎕NA '↓I4 kovaother|Answer'
      Answer
43
      ⎕NA '↓I4 kovanative|Answer'
      Answer
42
      ⍝ two functions of one entry name in two libraries, called in turn
      'Other' ⎕NA '↓I4 kovaother|Answer'
      Answer,Other,Answer,Other
42 43 42 43
      ⍝ a redefinition to a missing entry or library gives its error at every call
      'Answer' ⎕NA '↓I4 kovanative|Missing'
      Answer
COMPONENT NOT IN FILE
|      Answer
|      ^
      Answer
COMPONENT NOT IN FILE
|      Answer
|      ^
      'Answer' ⎕NA '↓I4 nolibrary|Answer'
      Answer
LOGICAL UNIT NOT FOUND
|      Answer
|      ^
      'Answer' ⎕NA '↓I4 kovanative|Answer'
      Answer
42
      ⍝ an edit of the declaration's line calls what the edited line names
      ∇Answer[1]⍝↓I4 kovaother|Answer
[2] ∇
      Answer
43
      ∇Answer[1]X←2 ⍝↓I4 kovanative|Answer
[2] ∇
      Answer
42
      ∇Answer[1]  ⍝↓I4 kovaother|Answer
[2] ∇
      Answer
43
      ⍝ a loaded workspace's functions call the entries their own declarations name
      'Answer' ⎕NA '↓I4 kovaother|Answer'
      ⎕NA '↓I4 kovanative|Tally'
      Tally,Tally,Tally
3 2 1
      )SAVE ./nacalls
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      'Answer' ⎕NA '↓I4 kovanative|Answer'
      Answer
42
      ⍝ the library stays loaded across a clear: its count goes on
      ⎕NA '↓I4 kovanative|Tally'
      Tally
4
      )LOAD ./nacalls
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      Answer,Other,Tally
43 43 5
      )OFF

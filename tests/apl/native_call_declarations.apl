CLEAR WS
      ⍝ a declaration edited between calls: each call follows the text its line then holds
      'Echo' ⎕NA '↓U1 kovanative|EchoSigned I1'
      ∇R←Twice X
[1] R←(Echo X),Echo X
[2] ∇
      Echo ¯1
255
      ∇Echo[1]⍝↓I1 kovanative|EchoSigned I1
[2] ∇
      Echo ¯1
¯1
      Twice ¯2
¯2 ¯2
      ∇Echo[1]⍝↓U1 kovanative|EchoSigned I1
[2] ∇
      Twice ¯2
254 254
      ∇Echo[1]⍝↓I4 kovanative|Split I4 >I4[2] >D8
[2] ∇
      Echo 7
70  3 1  3.5
      ∇Echo[1]⍝↓I4 kovanative|AddPair I4 I4
[2] ∇
      Echo 2 3
5
      Echo 2
LENGTH ERROR
|      Echo 2
|      ^
      ⍝ a text that does not parse fails at every call until an edit mends it
      ∇Echo[1]⍝↓I4 kovanative|AddPair I4 Q4
[2] ∇
      Echo 2 3
DEFN ERROR
|      Echo 2 3
|      ^
      Echo 2 3
DEFN ERROR
|      Echo 2 3
|      ^
      ∇Echo[1]⍝↓I4 kovanative|AddPair I4 I4
[2] ∇
      Echo 2 3
5
      ⍝ two functions of one declaration text call alike, and an edit or erasure of one leaves the other as declared
      'Add' ⎕NA '↓I4 kovanative|AddPair I4 I4'
      'Plus' ⎕NA '↓I4 kovanative|AddPair I4 I4'
      (Add 2 3),(Plus 4 5),Echo 6 7
5 9 13
      ∇Plus[1]⍝↓U1 kovanative|EchoSigned I1
[2] ∇
      (Add 2 3),Plus ¯1
5 255
      )ERASE Add
      Plus ¯1
255
      Echo 2 3
5
      'Add' ⎕NA '↓U1 kovanative|EchoSigned I1'
      (Add ¯3),Plus ¯1
253 255
      )CLEAR
CLEAR WS
      'Add' ⎕NA '↓I4 kovanative|AddPair I4 I4'
      Add 2 3
5
      )OFF

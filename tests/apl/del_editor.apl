CLEAR WS
      ⍝ A new function: each line is prompted with its number.
      ∇R←A PLUS B;T
[1] T←A+B
[2] R←T
[3] [1.5]⍝ sum first
[1.6] [⎕]
|      ∇R←A PLUS B;T
[1]   T←A+B
[1.5]⍝ sum first
[2]   R←T
|      ∇
[3] [∆1.5]
[3] ∇
      ⍝ Reopening prompts after the last line; lines are renumbered.
      ∇PLUS
[3] [∆0]
DEFN ERROR
|[∆0
|   ^
[3] [12345]
DEFN ERROR
|[1234
|     ^
[3] [2⎕]
[2]   R←T
[2] [1]T←B+A
[2] ∇
      ∇PLUS[1⎕]
[1]   T←B+A
[1] ∇
      ⍝ A header that is not the name alone, and a name in use.
      ∇R←PLUS X
DEFN ERROR
      ∇⎕IO F B
DEFN ERROR
      ∇F;⎕IO
[1] [⎕]
|      ∇F;⎕IO
|      ∇
[1] ∇
      1 2∇
DEFN ERROR
1 2
   ^
      ⍝ A pendent function cannot be opened; a suspended one can, and
      ⍝ changing its labels damages its level of the state indicator.
      ∇F
[1] X←1
[2] L:1÷0
[3] ∇
      ∇G
[1] F
[2] ∇
      G
DOMAIN ERROR
F[2] L:1÷0
|        ^
      ∇G
DEFN ERROR
      ∇F
[3] [2]M:1÷0
[3] ∇
SI DAMAGE
      

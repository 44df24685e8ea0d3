CLEAR WS
      ⍝ Lines given in ascending order are each placed after the one before; lines out of order, replaced and deleted still fall into their places
      ∇F
[1] 'one'
[2] 'two'
[3] 'three'
[4] [10]'ten'
[11] [2.5]'two and a half'
[2.6] [2.6]'two point six'
[2.7] [1.5]'one and a half'
[1.6] [2]'TWO'
[3] [∆2.6]
[3] [11]'eleven'
[12] [⎕]
|      ∇F
|[1]   'one'
|[1.5] 'one and a half'
|[2]   'TWO'
|[2.5] 'two and a half'
|[3]   'three'
|[10]  'ten'
|[11]  'eleven'
|      ∇
[12] ∇
      F
one
one and a half
TWO
two and a half
three
ten
eleven
      ⍝ a long function fixed from text, listed and run
      T←⊃(⊂'R←LONG'),(⊂'R←0'),3000⍴⊂'R←R+1'
      ⎕FX T
LONG
      LONG
3000
      (⎕CR 'LONG')≡T
1
      ⍝ the function edited before, reopened after: new lines go after its own last line
      ∇F
[8] [8.5]'eight and a half'
[8.6] 'after'
[8.7] [⎕]
|      ∇F
|[1]   'one'
|[2]   'one and a half'
|[3]   'TWO'
|[4]   'two and a half'
|[5]   'three'
|[6]   'ten'
|[7]   'eleven'
|[8.5] 'eight and a half'
|[8.6] 'after'
~      ∇  [-0-9/.:]+ [-0-9/.:]+
[9.6] ∇
      ⍝ fixed again, shorter and longer
      ⎕FX 'R←LONG' 'R←''short'''
LONG
      LONG
short
      ⎕FX 'R←LONG' 'R←0' 'R←R+1' 'R←R+2' 'R←R×10'
LONG
      LONG
30
      

CLEAR WS
      ⍝ a variable holding object references does not travel by copy, and the copy says so
      ∇Point {
{Point}:
      X←0
{Point}:
      }
      P←⎕NEW 'Point'
      REFS←P P
      MIXED←1 'a' P
      EMPTY←1↓⊂P
      PLAIN←⍳3
      )SAVE ./OBJECTS
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      )COPY ./OBJECTS
~SAVED  [-0-9/.:]+ [-0-9/.:]+
NOT COPIED: MIXED P REFS
      (⎕NC 'REFS'),(⎕NC 'MIXED'),(⎕NC 'EMPTY'),(⎕NC 'PLAIN'),⎕NC 'Point'
0 0 2 2 9
      )CLEAR
CLEAR WS
      )COPY ./OBJECTS REFS PLAIN
~SAVED  [-0-9/.:]+ [-0-9/.:]+
NOT COPIED: REFS
      (⎕NC 'REFS'),⎕NC 'PLAIN'
0 2
      )CLEAR
CLEAR WS
      )PCOPY ./OBJECTS
~SAVED  [-0-9/.:]+ [-0-9/.:]+
NOT COPIED: MIXED P REFS
      (⎕NC 'REFS'),⎕NC 'PLAIN'
0 2
      

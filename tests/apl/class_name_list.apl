CLEAR WS
      ⍝ in class code a member hides the name it shares from ⎕NL
      ∇R←Global
[1] R←1
[2] ∇
      Count←5
      Other←6
      ∇Lister {
{Lister}:
      Count←0
{Lister}:
      ∇R←Names
[1] R←⎕NL 2 3
[2] ∇
{Lister}:
      ∇R←Area
[1] R←2
[2] ∇
{Lister}:
      }
      ∇Area
[1] ∇
      ⎕NL 2 3
Area
Count
Global
Other
      L←⎕NEW 'Lister'
      L.Names
Global
L
Other
      ⍝ a niladic method read with the dot runs and gives its result
      L.Area
2
      ⍝ ⎕VAL is for outside objects
      L.⎕VAL
SYNTAX ERROR
|      L.⎕VAL
|        ^
      ⎕VAL
SYNTAX ERROR
|      ⎕VAL
|      ^
      )OFF

CLEAR WS
      ⍝ CLASSES in a workspace without classes prints nothing
      )CLASSES
      ∇Shape {
{Shape}:
      Sides←0
{Shape}:
      ∇R←Area
[1] R←0
[2] ∇
{Shape}:
      }
      ∇Square {
{Square}:
      Side←2
{Square}:
      ∇R←Area
[1] R←Side*2
[2] ∇
{Square}:
      }
      ∇Solid {
{Solid}:
      }
      V←1
      ∇F
[1] ∇
      ⍝ classes are listed by CLASSES, and by NMS with the kind 9
      )CLASSES
Shape   Solid   Square
      )CLASSES Sq
Square
      )CLASSES Sh Sq
Shape   Solid   Square
      )NMS
F.3     Shape.9 Solid.9 Square.9        V.2
      )FNS
F
      ⍝ REPARENT gives Square the parent Shape: its instances find Shape's members
      )REPARENT Square Shape
      Square.⎕BASE
{Shape}
      (⎕NEW 'Square').Sides
0
      ⍝ no loop, two class names and nothing after them, else INCORRECT COMMAND
      )REPARENT Shape Square
INCORRECT COMMAND
      )REPARENT Square Square
INCORRECT COMMAND
      )REPARENT Square
INCORRECT COMMAND
      )REPARENT Square V
INCORRECT COMMAND
      )REPARENT V Shape
INCORRECT COMMAND
      )REPARENT Square Shape Solid
INCORRECT COMMAND
      Shape.⎕BASE
[NULL OBJECT]
      ⍝ REPARENT moves a class to another parent
      )REPARENT Square Solid
      Square.⎕BASE
{Solid}
      )REPARENT Square Shape
      ⍝ ERASE Class.member removes the member of the class; a word that names no member is not found
      S←⎕NEW 'Square'
      )ERASE Square.Area Square.Nope Nope.Area V.X Square.Sides
NOT FOUND: Square.Nope Nope.Area V.X Square.Sides
      S.Area
0
      S.Side
2
      ⍝ a field the class no longer declares leaves its instances too
      )ERASE Square.Side
      S.Side
VALUE ERROR
|      S.Side
|        ^
      Square.⎕NL 2 3
Area
Sides
      ⍝ plain names and class members in one list
      Z←2
      )ERASE Z Shape.Area Shape.Area
      Z
VALUE ERROR
|      Z
|      ^
      S.Area
VALUE ERROR
|      S.Area
|        ^
      )OFF

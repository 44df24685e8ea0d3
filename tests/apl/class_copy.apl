CLEAR WS
      ⍝ classes travel by COPY as their definitions
      ∇Shape Hidden {
{Shape}:
      Sides←0
{Shape}:
      {Count←0}
{Shape}:
      Origin←⎕NULL
{Shape}:
      Hidden←'h'
{Shape}:
      ∇Shape N
[1] Sides←N
[2] ∇
{Shape}:
      ∇R←Describe
[1] R←'sides: ',⍕Sides
[2] ∇
{Shape}:
      }
      ∇Square: Shape {
{Square}:
      Side←1
{Square}:
      Link←⎕NEW 'Shape' 1
{Square}:
      ∇R←Area
[1] R←Side*2
[2] ∇
{Square}:
      }
      S←⎕NEW 'Square' 4
      V←'saved'
      )WSID SHAPES
WAS CLEAR WS
      )SSAVE
      )CLEAR
CLEAR WS
      ⍝ a subclass comes after its parent, whatever the order asked
      )COPY SHAPES Square Shape
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      ⎕CLASSES
{Shape} {Square}
      T←⎕NEW 'Square' 3
      T.Describe
sides: 3
      T.Area
1
      T.Origin
[NULL OBJECT]
      T.Hidden
Cannot access private class member from outside the class
DOMAIN ERROR
|      T.Hidden
|        ^
      ⍝ a field that refers to an object of the saved workspace comes without its value
      T.Link
VALUE ERROR
|      T.Link
|        ^
      Square.⎕MEMBERS
Area     Square  3 0 0 R←Area
Link     Square  2 0 2
Side     Square  2 0 0
Count    Shape   2 2 0
Describe Shape   3 0 0 R←Describe
Hidden   Shape   2 1 0
Origin   Shape   2 0 0
Shape    Shape  10 0 0 Shape N
Sides    Shape   2 0 0
      ⍝ a method's name keeps its meaning outside the class
      )CLEAR
CLEAR WS
      Describe←'mine'
      )COPY SHAPES Shape
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      Describe
mine
      (⎕NEW 'Shape' 2).Describe
sides: 2
      ⍝ a class whose parent is missing is not copied
      )CLEAR
CLEAR WS
      )COPY SHAPES Square
~SAVED  [-0-9/.:]+ [-0-9/.:]+
Class Square not copied, missing parent class Shape
      ⎕CLASSES

      ⍝ a class already there takes the copy's members and keeps its instances
      ∇Shape {
{Shape}:
      Old←1
{Shape}:
      }
      X←⎕NEW 'Shape'
      )COPY SHAPES Shape
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      X.Sides
0
      X.Old
VALUE ERROR
|      X.Old
|        ^
      ⍝ PCOPY leaves a class already there alone
      )PCOPY SHAPES Shape
~SAVED  [-0-9/.:]+ [-0-9/.:]+
NOT COPIED: Shape
      ⍝ a name that holds something else becomes the class
      )CLEAR
CLEAR WS
      Shape←5
      )COPY SHAPES Shape
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      Shape
{Shape}
      ⍝ a variable copied over one of that name takes its place
      V←'old'
      )COPY SHAPES V
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      V
saved
      )OFF

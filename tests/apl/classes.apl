CLEAR WS
      ⍝ a class with fields, a class-wide field, a read-only one, one without value, a private member
      ∇Shape Secret {
{Shape}:
      Name←'shape'
{Shape}:
      {Count←0}
{Shape}:
      Sides←←0
{Shape}:
      Secret←42
{Shape}:
      Empty
{Shape}:
      ∇R←Describe
[1] R←Name,' with ',⍕Sides
[2] ∇
{Shape}:
      ∇R←Peek
[1] R←Secret
[2] ∇
{Shape}:
      }
      ⍝ a derived class with a monadic constructor; methods use the fields by name
      ∇Square: Shape {
{Square}:
      Sides←←4
{Square}:
      Side←1
{Square}:
      ∇Square N
[1] Side←N
[2] Count←Count+1
[3] ∇
{Square}:
      ∇R←Area
[1] R←Side*2
[2] ∇
{Square}:
      ∇R←Twice X
[1] R←2×X
[2] ∇
{Square}:
      }
      Shape
{Shape}
      Square
{Square}
      S←⎕NEW 'Square' 3
      S
[Square]
      S.Area
9
      S.Twice 5
10
      3 S.Twice 5
VALENCE ERROR
|      3 S.Twice 5
|          ^
      S.Describe
shape with 4
      ⍝ the class-wide field is shared by every instance
      S.Count
1
      T←⎕NEW 'Square' 2
      T.Count
2
      Shape.Count
2
      ⍝ assignment: an instance's own value, refusals
      S.Side←10
      S.Area
100
      T.Area
4
      S.Sides←5
Cannot assign to read-only property
DOMAIN ERROR
|      S.Sides←5
|        ^
      S.Area←9
Cannot assign to class member - not a property
DOMAIN ERROR
|      S.Area←9
|        ^
      ⍝ private, missing and unset members
      S.Secret
Cannot access private class member from outside the class
DOMAIN ERROR
|      S.Secret
|        ^
      S.Peek
42
      S.Empty
VALUE ERROR
|      S.Empty
|        ^
      S.Missing
VALUE ERROR
|      S.Missing
|        ^
      ⎕NULL.Side
VALUE ERROR
|      ⎕NULL.Side
|            ^
      ⍝ a class is re-opened to add a field
      ∇Square {
{Square}:
      Extra←'new'
{Square}:
      }
      S.Extra
new
      ⍝ refused headers
      ∇Bad: Nothing {}
Parent class not valid
      ∇Shape: Square {}
Class already inherits from a different parent class
      Square←1
SYNTAX ERROR
|      Square←1
|      ^
      N←5
      ∇N {}
Name already in use
      ∇Open {
{Open}:
      ∇Again {
Already in class definition mode
{Open}:
      ⍝ refused field lines
{Open}:
      {Broken
Class defn error: Mis-matched curly braces
{Open}:
      Size 3
Class defn error: Expecting assignment arrow after property name
{Open}:
      ⎕IO←1
Class defn error: Invalid property name
{Open}:
      }
      ⍝ a method's name may mean something else outside the class: it is kept
      ∇R←Area
[1] R←'global'
[2] ∇
      ∇Disc {
{Disc}:
      Radius←1
{Disc}:
      ∇R←Area
[1] R←○Radius*2
[2] ∇
{Disc}:
      }
      Area
global
      (⎕NEW 'Disc').Area
3.141592654
      ⍝ a class defined at once, empty
      ∇Nothing {}
      ⎕NEW 'Nothing'
[Nothing]
      )OFF

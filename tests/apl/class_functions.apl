CLEAR WS
      ⍝ the member table: fields, methods, constructors, inherited members hidden by nearer ones
      ∇Base {
{Base}:
      A←1 2 3
{Base}:
      Kept←0
{Base}:
      ∇R←Area
[1] R←1
[2] ∇
{Base}:
      ∇Base X
[1] A←X
[2] ∇
{Base}:
      }
      ∇Shape: Base Hidden {
{Shape}:
      {Count←0}
{Shape}:
      Sides←←4
{Shape}:
      Empty
{Shape}:
      Name←'s'
{Shape}:
      Hidden←'h'
{Shape}:
      ∇R←Area
[1] R←Sides
[2] ∇
{Shape}:
      ∇R←Scale X
[1] R←X×2
[2] ∇
{Shape}:
      }
      Shape.⎕MEMBERS
Area   Shape  3 0 0 R←Area
Count  Shape  2 2 0
Empty  Shape  2 0 2
Hidden Shape  2 1 0
Name   Shape  2 0 0
Scale  Shape  3 0 0 R←Scale X
Sides  Shape  2 0 1
A      Base   2 0 0
Base   Base  10 0 0 Base X
Kept   Base   2 0 0
      S←⎕NEW 'Shape' 7
      ⍴S.⎕MEMBERS
10 6
      ∇Nothing {}
      ⍴Nothing.⎕MEMBERS
0 6
      ⍴⎕NULL.⎕MEMBERS
0 6
      ⎕MEMBERS
DOMAIN ERROR
|      ⎕MEMBERS
|      ^
      ⍝ names of public members by kind: 2 fields, 3 methods, 10 constructors
      S.⎕NL 3
Area
Scale
      S.⎕NL 2
A
Count
Empty
Kept
Name
Sides
      S.⎕NL 3 10
Area
Base
Scale
      S.⎕DESC 3
Area
Scale
      S.⎕NL 11
DOMAIN ERROR
|      S.⎕NL 11
|        ^
      S.⎕NL 'a'
DOMAIN ERROR
|      S.⎕NL 'a'
|        ^
      ⍴⎕NULL.⎕NL 2
0 0
      ⍝ the fields of an instance: its own, then with 1 the class-wide ones
      S.⎕STATE 0
A 7
      S.Name←'sq'
      S.⎕STATE 0
A     7
Name sq
      S.⎕STATE 1 0
A       7
Count   0
Hidden  h
Kept    0
Name   sq
Sides   4
      S.⎕STATE 1 1
DOMAIN ERROR
|      S.⎕STATE 1 1
|        ^
      S.⎕STATE 1 0 0
LENGTH ERROR
|      S.⎕STATE 1 0 0
|        ^
      S.⎕STATE 2 2⍴1
RANK ERROR
|      S.⎕STATE 2 2⍴1
|        ^
      ⍴⎕NULL.⎕STATE 1
0 2
      ⎕STATE 1
DOMAIN ERROR
|      ⎕STATE 1
|      ^
      Shape.⎕STATE 1
DOMAIN ERROR
|      Shape.⎕STATE 1
|            ^
      ⍝ member attributes: private, class-wide, read-only
      ⎕MA 'Shape.Area'
0 0 0
      ⎕MA 2 11⍴'Shape.Area Shape.Count'
0 0 0
0 1 0
      1 0 ⎕MA 'Shape.Area'
0 0 0
      ⎕MA 'Shape.Area'
1 0 0
      S.Area
Cannot access private class member from outside the class
DOMAIN ERROR
|      S.Area
|        ^
      1 ⎕MA 'Shape.Name'
0 0 0
      S.Name
Cannot access private class member from outside the class
DOMAIN ERROR
|      S.Name
|        ^
      S.Name←'x'
Cannot access private class member from outside the class
DOMAIN ERROR
|      S.Name←'x'
|        ^
      0 ⎕MA 'Shape.Name'
1 0 0
      (2 3⍴0 0 1 1 1 0) ⎕MA 2 11⍴'Shape.Name Base.Kept  '
0 0 0
0 0 0
      ⎕MA 2 11⍴'Shape.Name Base.Kept  '
0 0 1
1 1 0
      S.Name←'sq'
Cannot assign to read-only property
DOMAIN ERROR
|      S.Name←'sq'
|        ^
      ⍝ a member of the parent class is not the class's own
      ⎕MA 2 10⍴'Shape.NameShape.Kept'
DOMAIN ERROR
|      ⎕MA 2 10⍴'Shape.NameShape.Kept'
|      ^
      1 0 ⎕MA 2 10⍴'Shape.NameShape.Area'
LENGTH ERROR
|      1 0 ⎕MA 2 10⍴'Shape.NameShape.Area'
|          ^
      2 ⎕MA 'Shape.Area'
DOMAIN ERROR
|      2 ⎕MA 'Shape.Area'
|        ^
      (2 2 2⍴0) ⎕MA 'Shape.Area'
RANK ERROR
|      (2 2 2⍴0)⎕MA 'Shape.Area'
|               ^
      1 1 1 1 ⎕MA 'Shape.Area'
LENGTH ERROR
|      1 1 1 1 ⎕MA 'Shape.Area'
|              ^
      0.5 ⎕MA 'Shape.Area'
DOMAIN ERROR
|      0.5 ⎕MA 'Shape.Area'
|          ^
      ⎕MA 'Shape.Nothing'
DOMAIN ERROR
|      ⎕MA 'Shape.Nothing'
|      ^
      ⎕MA 'Nowhere.Area'
DOMAIN ERROR
|      ⎕MA 'Nowhere.Area'
|      ^
      ⎕MA 'ShapeArea'
DOMAIN ERROR
|      ⎕MA 'ShapeArea'
|      ^
      ⍝ removing members; an instance's own value goes with its field
      S.⎕STATE 0
A     7
Name sq
      'Shape' ⎕RC 3 5⍴'Name Nope      '
1 0 0
      S.Name
VALUE ERROR
|      S.Name
|        ^
      S.⎕STATE 0
A 7
      'Shape: x' ⎕RC 1 4⍴'Name'
0
      ⍝ a field of the parent goes from the instances of derived classes too
      'Base' ⎕RC 1 1⍴'A'
1
      S.⎕STATE 0

      '' ⎕RC 'X'
LENGTH ERROR
|      '' ⎕RC 'X'
|         ^
      'Nowhere' ⎕RC 'X'
DOMAIN ERROR
|      'Nowhere' ⎕RC 'X'
|                ^
      'Shape' ⎕RC 1
DOMAIN ERROR
|      'Shape' ⎕RC 1
|              ^
      ⍝ a class made of existing names: the names move into it
      ∇R←Area
[1] R←Side*2
[2] ∇
      ∇Square N
[1] Side←N
[2] ∇
      Side←1
      Ref←⎕NULL
      'Square' ⎕IC 5 6⍴'Area  Side  Ref   Square Area  '
1 1 0 1 0
      ⎕NC 3 4⍴'AreaSideRef '
0 0 2
      Q←⎕NEW 'Square' 4
      Q.Area
16
      Square.⎕MEMBERS
Area   Square  3 0 0 R←Area
Side   Square  2 0 0
Square Square 10 0 0 Square N
      ⍝ an existing class is extended; a parent must be a class and agree
      Extra←'x'
      'Square' ⎕IC 'Extra'
1
      Q.Extra
x
      'Square:Shape' ⎕IC 'Area'
DOMAIN ERROR
|      'Square:Shape' ⎕IC 'Area'
|                     ^
      'Cube:Shape' ⎕IC 1 5⍴'Solid'
1
      Cube.⎕PARENT
{Shape}
      'Bad:Nowhere' ⎕IC 'X'
DOMAIN ERROR
|      'Bad:Nowhere' ⎕IC 'X'
|                    ^
      'Ref' ⎕IC 'X'
DOMAIN ERROR
|      'Ref' ⎕IC 'X'
|            ^
      'Z' ⎕IC 5
DOMAIN ERROR
|      'Z' ⎕IC 5
|          ^
      '' ⎕IC 'X'
LENGTH ERROR
|      '' ⎕IC 'X'
|         ^
      '1Z' ⎕IC 'X'
DOMAIN ERROR
|      '1Z' ⎕IC 'X'
|           ^
      ⍝ a member replaced by ⎕IC over and over: its name keeps one use for the member
      ∇R←Refill N
[1] R←0
[2] T:Level←R
[3] R←R+'Tally' ⎕IC 'Level'
[4] →(N>R)/T
[5] ∇
      Refill 70000
70000
      Tally.Level
69999
      ⎕NC 'Level'
0
      ⍝ and a member added by ⎕IC and removed by ⎕RC over and over
      ∇R←Cycle N
[1] R←0
[2] T:Level←R
[3] R←R+'Tally' ⎕IC 'Level'
[4] R←R-~'Tally' ⎕RC 'Level'
[5] →(N>R)/T
[6] ∇
      Cycle 70000
70000
      ⍴Tally.⎕MEMBERS
0 6
      ⍝ a removed member's room is taken by the next one: the class record does not grow
      Free←0
      Free←⎕WA
      Cycle 1000
1000
      Free-⎕WA
0
      )OFF

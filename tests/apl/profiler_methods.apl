CLEAR WS
      ⍝ profiler rows of methods are named Class.member; other functions by their name
      ∇Shape {
{Shape}:
      ∇R←Area
[1] R←0
[2] ∇
{Shape}:
      }
      ∇Square: Shape {
{Square}:
      Side←2
{Square}:
      ∇R←Twice X
[1] R←2×X
[2] ∇
{Square}:
      ∇R←Area
[1] R←Side*2
[2] R←R+HELP
[3] ∇
{Square}:
      }
      ∇R←HELP
[1] R←0
[2] ∇
      ∇R←RUN;S;T
[1] S←⎕NEW 'Square'
[2] T←⎕NEW 'Square'
[3] R←(S.Area)+(T.Area)+S.Twice 3
[4] ∇
      ⎕PROFILE 'on'
      RUN
14
      ⎕PROFILE 'pause'
      D←⎕PROFILE 'data'
      D[;1 2 3]
HELP         1 2
RUN          1 1
RUN          2 1
RUN          3 1
Square.Area  1 2
Square.Area  2 2
Square.Twice 1 1
      ⍝ the names select rows as any function's
      (⎕PROFILE 'data' 'Square.Area')[;1 2 3]
Square.Area 1 2
Square.Area 2 2
      ⍝ an inherited method is named with the class of the object it runs in
      ⎕PROFILE 'reset'
      ∇Circle: Shape {
{Circle}:
      }
      ⎕PROFILE 'on'
      (⎕NEW 'Circle').Area
0
      ⎕PROFILE 'pause'
      (⎕PROFILE 'data')[;1 2 3]
Circle.Area 1 1
      )OFF

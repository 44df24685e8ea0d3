CLEAR WS
      ∇Base {
{Base}:
      A←1 2 3
{Base}:
      }
      ∇Mid: Base {
{Mid}:
      B←'xy'
{Mid}:
      ∇R←Info
[1] R←⎕CLASSNAME ⎕BASE ⎕PARENT ⎕CLASSREF
[2] ∇
{Mid}:
      ∇R←Text
[1] R←⎕DS
[2] ∇
{Mid}:
      }
      ∇Top: Mid {}
      M←⎕NEW 'Mid'
      M.⎕CLASSNAME
Mid
      M.⎕CLASSREF
{Mid}
      M.⎕PARENT
{Base}
      Mid.⎕PARENT
{Base}
      Mid.⎕BASE
{Base}
      M.⎕REF
[Mid]
      M.⎕OID=M.⎕OID
1
      M.⎕HANDLE
0
      M.⎕DS
A=3⍴1 2 3, B='xy'
      M.A←2.5 ¯1 (2 2⍴'ab' 'cd')
      M.⎕DS
A=3⍴2.5 ¯1 (2 2⍴'ab' 'cd' 'ab' 'cd'), B='xy'
      M.Info
Mid {Base} {Base} {Mid}
      M.Text
A=3⍴2.5 ¯1 (2 2⍴'ab' 'cd' 'ab' 'cd'), B='xy'
      ⎕NULL.⎕CLASSNAME
NULL
      ⎕NULL.⎕CLASSREF
[NULL OBJECT]
      Base.⎕CHILDREN
{Mid}
      Top.⎕CHILDREN

      M.⎕CHILDREN
DOMAIN ERROR
|      M.⎕CHILDREN
|        ^
      M.⎕OID
4
      Mid.⎕OID
DOMAIN ERROR
|      Mid.⎕OID
|          ^
      ⎕CLASS M
{Mid} {Base}
      ⎕CLASS ⎕NEW 'Top'
{Top} {Mid} {Base}
      ⎕CLASS ⎕NULL
[NULL OBJECT]
      ⎕GETCLASS 'Mid'
{Mid}
      ⎕GETCLASS 'None'
DOMAIN ERROR
|      ⎕GETCLASS 'None'
|      ^
      M.⎕DF 'a Mid object'

      M
a Mid object
      M M
a Mid object a Mid object
      (M 'x') (2 2⍴M ⎕NULL)
a Mid object x   a Mid object [NULL OBJECT]
|                 a Mid object [NULL OBJECT]
      M.⎕DF ''
a Mid object
      M
[Mid]
      M.⎕DF 'again'

      M.⎕DF 'last'
again
      M.⎕DF 1 2
DOMAIN ERROR
|      M.⎕DF 1 2
|        ^
      ⍝ reparenting and reclassing
      'Base' ⎕REPARENT 'Top'
DOMAIN ERROR
|      'Base' ⎕REPARENT 'Top'
|             ^
      ⍴'Top' ⎕REPARENT ⎕NULL
0 0
      ⎕CLASS ⎕NEW 'Top'
{Top}
      'Base' ⎕RECLASS M
      M
last
      M.B
VALUE ERROR
|      M.B
|        ^
      ⎕CLASS M
{Base}
      'None' ⎕RECLASS M
Class not found
DOMAIN ERROR
|      'None' ⎕RECLASS M
|             ^
      ⍝ cloning an instance: its own values and display text, a new serial, no constructor
      ∇Cell {
{Cell}:
      V←0
{Cell}:
      ∇R←Copies N
[1] R←⎕CLONE N
[2] ∇
{Cell}:
      }
      A←⎕NEW 'Cell'
      A.V←1 2 3
      A.⎕DF 'cell A'

      C←A.⎕CLONE 2
      C
cell A cell A
      ⍴C
2
      C[1].V
1 2 3
      C[1].V←9
      A.V
1 2 3
      C[1].V
9
      C[1].⎕OID=A.⎕OID
0
      A.⎕CLONE 0

      ⍴A.⎕CLONE 0
0
      A.⎕CLONE ¯1
DOMAIN ERROR
|      A.⎕CLONE ¯1
|        ^
      A.⎕CLONE 1 2
LENGTH ERROR
|      A.⎕CLONE 1 2
|        ^
      ⎕NULL.⎕CLONE 2
[NULL OBJECT] [NULL OBJECT]
      (A.Copies 1).V
1 2 3
      Cell.⎕CLONE 1
DOMAIN ERROR
|      Cell.⎕CLONE 1
|           ^
      ⍴⎕INSTANCES 'Cell'
3
      )OFF

CLEAR WS
      ⍝ at a stopped method's level, ∇ on another method of its class opens
      ⍝ that method, and closing it fixes it in the class
      ∇C {
{C}:
      ∇R←Sum W
[1] R←+/÷W
[2] ∇
{C}:
      ∇R←Other W
[1] R←W+1
[2] R←R×2
[3] ∇
{C}:
      ∇R←Kept
[1] R←'kept'
[2] ∇
{C}:
      }
      ∇R←Other W
[1] R←'global'
[2] ∇
      C.Sum 1 0
DOMAIN ERROR
C.Sum[1] R←+/÷W
|             ^
      ∇Other[⎕]
|      ∇R←Other W
[1]   R←W+1
[2]   R←R×2
~      ∇  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}
[3] [2] R←R×10
[3] ∇
      C.Other 1
20
      ∇Kept[⎕]∇
|      ∇R←Kept
[1]   R←'kept'
~      ∇  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}
      C.Kept
kept
      ⍝ an existing method opens by its name alone; a name that is no member
      ⍝ starts a workspace function
      ∇R←Other W
DEFN ERROR
      ∇Fresh
[1] ∇
      ⎕NC 2 5⍴'FreshOther'
3 3
      )SIC
      ⍝ the name outside the class is left as it was
      Other 1
global
      C.Other 1
20
      ⍝ a method of the base class, from a level of an instance of the derived
      ⍝ one, is fixed in the base class
      ∇D : C {
{D}:
      Z←0
{D}:
      }
      J←⎕NEW 'D'
      J.Sum 2 0
DOMAIN ERROR
D.Sum[1] R←+/÷W
|             ^
      ∇Other[1] R←W-1∇
      J.Other 5
40
      C.Other 5
40
      D.⎕NL 3
Kept
Other
Sum
      ⍝ ⎕FX at that level fixes a workspace function, the running method's own
      ⍝ name apart
      ⎕FX 'R←Other W' 'R←W'
Other
      ⎕FX 'R←Sum W' 'R←+/W'
Sum
      →⎕LC
2
      )SI
      Other 1
1
      C.Other 1
0
      ⎕NC 2 5⍴'Other  Sum'
3 0
      )OFF

CLEAR WS
      ⍝ outside objects in an array: each is read, set and called on its own side, as one object is
      C←'testbridge' ⎕NEW 'Counter'
      D←'testbridge' ⎕NEW 'Counter' 10
      V←C D
      V.Value
0 10
      V.Value←1 2
      V.Value
1 2
      V.Name←'first' 'second'
      V.Name
first second
      (2 1⍴V).Value
1
2
      ⍝ a method needing no argument read without one; with an argument, each takes its item or the one item
      T←V.Twin
      T
[testbridge:Counter] [testbridge:Counter]
      T.Value
1 2
      V.Add 1
2 3
      V.Add 10 20
12 23
      V.Echo ⊂'ab'
ab ab
      (2 1⍴V).Add 1
13
24
      ⍝ a left array beside them is no argument (an outside method takes one or none), as for one object
      1 C.Add 0
1 13
      1 V.Add 0
1  13 24
      100 (V.Add 1) 200
100  14 25  200
      ⍝ objects of both kinds: an APL method given a left argument, an outside one answering for its own
      ∇Pt {
{Pt}:
      X←5
{Pt}:
      ∇R←Add Y
[1] R←X+Y
[2] ∇
{Pt}:
      ∇R←L Mul Y
[1] R←L×X+Y
[2] ∇
{Pt}:
      }
      P←⎕NEW 'Pt'
      (P C).Add 1
6 15
      2 (P P).Mul 1
12 12
      2 (P C).Mul 1
VALENCE ERROR
|      2(P C).Mul 1
|             ^
      ⍝ errors: an argument that does not fit, the null object, an unknown member, a failing bridge
      V.Add 1 2 3
LENGTH ERROR
|      V.Add 1 2 3
|        ^
      (C ⎕NULL).Add 1
VALUE ERROR
|      (C ⎕NULL).Add 1
|                ^
      V.Nope 1
Unknown member Nope
VALUE ERROR
|      V.Nope 1
|        ^
      V.Fail 0
Counter refuses
DOMAIN ERROR
|      V.Fail 0
|        ^
      V.Value
16 25
      ⍝ each handle made by a call on each object is released once
      'testbridge' ⎕CALL 'Deletes'
0 0
      )ERASE T
      'testbridge' ⎕CALL 'Deletes'
2 0
      (V.Twin 0).Value
16 25
      'testbridge' ⎕CALL 'Deletes'
4 0
      

CLEAR WS
      ⍝ ⎕CR, ⎕STOP and ⎕TRACE of a method named through its class or an instance
      ∇C {
{C}:
      ∇R←Sum W;V
[1] R←0
[2] :For V :In W
[3] R←R+V
[4] :EndFor
[5] ∇
{C}:
      }
      ∇D : C {
{D}:
      }
      I←⎕NEW 'D'
      ⎕CR 'C.Sum'
R←Sum W;V
R←0
:For V :In W
  R←R+V
:EndFor
      (1 ⎕CR 'I.Sum')≡1 ⎕CR 'D.Sum'
1
      ⍴¨(⎕CR 'C.Nope') (1 ⎕CR 'Nope.Sum') (2 ⎕CR 'I.Nope')
0 0  0  0
      ⍝ a stop set through the instance stops the method of the base class
      3 ⎕STOP 'I.Sum'
3
      ⎕STOP 'C.Sum'
3
      I.Sum 1 2
D.Sum[3]
      V
1
      →⎕LC
D.Sum[3]
      →⎕LC
3
      ⍬ ⎕STOP 'C.Sum'

      3 ⎕TRACE 'D.Sum'
3
      C.Sum 4 5
C.Sum[3] 4
C.Sum[3] 9
9
      ⎕STOP 'C.Nope'
DOMAIN ERROR
|      ⎕STOP 'C.Nope'
|      ^
      ⍝ a stop set by the method's own name at its stopped level lasts
      ⍝ beyond the run it stopped
      0 ⎕TRACE 'C.Sum'

      C.Sum 1 'x'
DOMAIN ERROR
C.Sum[3]   R←R+V
|              ^
      3 ⎕STOP 'Sum'
3
      V←2
      →⎕LC
3
      C.Sum 4
C.Sum[3]
      ⎕STOP 'C.Sum'
3
      )OFF

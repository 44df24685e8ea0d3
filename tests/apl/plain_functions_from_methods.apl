CLEAR WS
      ⍝ a plain function called from a method runs outside the object, however
      ⍝ it is called: niladic, monadic, dyadic or under an operator
      ∇C {
{C}:
      Fld←'field'
{C}:
      ∇R←Calls
[1] R←Nil
[2] R←R,Mon 0
[3] R←R,0 Dy 0
[4] R←R,⊃Mon¨⊂0
[5] R←R,(Mon)0
[6] R←R,Own
[7] ∇
{C}:
      ∇R←Own
[1] R←⊂'own ',Fld
[2] ∇
{C}:
      ∇Clear
[1] Reset
[2] ∇
{C}:
      }
      ∇R←Nil
[1] R←⊂Fld,' ',⍕⎕NULL≡⎕THIS
[2] ∇
      ∇R←Mon X
[1] R←Nil
[2] ∇
      ∇R←A Dy X
[1] R←Nil
[2] ∇
      ∇Reset
[1] Fld←'reset'
[2] ∇
      Fld←'global'
      I←⎕NEW 'C'
      ⊃I.Calls
global 1
global 1
global 1
global 1
global 1
own field
      ⍝ an assignment in such a function sets the global name, not the field
      I.Clear
      Fld I.Fld
reset field
      )OFF

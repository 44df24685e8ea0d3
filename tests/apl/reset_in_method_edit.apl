CLEAR WS
      WORK←'precious' (⍳100)
      ∇Sh {
{Sh}:
      ∇R←Area
[1] R←1÷0
[2] ∇
{Sh}:
      }
      (⎕NEW 'Sh').Area
DOMAIN ERROR
Sh.Area[1] R←1÷0
|              ^
      ⍝ The suspended method opened again in the class, then the levels cleared:
      ⍝ the open definition is finished before its frame goes, replacing the method the level ran
      ∇Sh {
{Sh}:
      ∇R←Area
[1] )RESET
SI DAMAGE
{Sh}:
      }
      )SI
      ⎕WA>0
1
      ⍴WORK
2
      

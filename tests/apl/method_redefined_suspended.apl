CLEAR WS
      ⍝ a class defined again while one of its methods is suspended: its field lines run in the class, and the level keeps its object
      ∇Pt {
{Pt}:
      X←8
{Pt}:
      ∇R←Half
[1] R←X÷0
[2] ∇
{Pt}:
      ∇R←Third
[1] R←X÷0
[2] ∇
{Pt}:
      }
      P←⎕NEW Pt
      P.Half
DOMAIN ERROR
Pt.Half[1] R←X÷0
|              ^
      ∇Pt {
{Pt}:
      X←6
{Pt}:
      }
      )SI
Pt.Half[1] *
      →⎕LC
DOMAIN ERROR
Pt.Half[1] R←X÷0
|              ^
      )SIC
      ⍝ the suspended method itself defined again: the level is damaged, named with its class, and leaves at the next branch
      P.Half
DOMAIN ERROR
Pt.Half[1] R←X÷0
|              ^
      ∇Pt {
{Pt}:
      ∇R←Half
[1] R←X÷2
[2] ∇
SI DAMAGE
{Pt}:
      }
      )SI
Pt.Half[¯1] *
      ⎕SI
Pt.Half[¯1] *
      )SIS
Pt.Half[¯1]
*       P.Half
      →⎕LC
      )SI
      P.Half
3
      P.X
6
      ⍝ another method's level stays as it was
      P.Third
DOMAIN ERROR
Pt.Third[1] R←X÷0
|               ^
      ∇Pt {
{Pt}:
      ∇R←Half
[1] R←X÷3
[2] ∇
{Pt}:
      }
      )SI
Pt.Third[1] *
      )SIC
      ⍝ a method taken from the class, or the class copied over or erased
      P.Third
DOMAIN ERROR
Pt.Third[1] R←X÷0
|               ^
      'Pt' ⎕RC 1 5⍴'Third'
SI DAMAGE
1
      )SI
Pt.Third[¯1] *
      →⎕LC
      )SI
      ∇Pt {
{Pt}:
      ∇R←Third
[1] R←X÷0
[2] ∇
{Pt}:
      }
      )WSID PTSRC
WAS CLEAR WS
      )SAVE
~[-0-9/.:]+ [-0-9/.:]+ PTSRC
      P.Third
DOMAIN ERROR
Pt.Third[1] R←X÷0
|               ^
      )COPY PTSRC Pt
~SAVED  [-0-9/.:]+ [-0-9/.:]+
SI DAMAGE
      )SI
Pt.Third[¯1] *
      )SIC
      P.Third
DOMAIN ERROR
Pt.Third[1] R←X÷0
|               ^
      )ERASE Pt
      )SI
Third[¯1] *
      →⎕LC
      )SI
      )CLEAR
CLEAR WS
      ⍝ a level of a call on each object damaged, saved and loaded
      ∇Pt {
{Pt}:
      X←0
{Pt}:
      ∇R←Half
[1] R←2÷X
[2] ∇
{Pt}:
      }
      V←(⎕NEW Pt),⎕NEW Pt
      V.X←4 0
      V.Half
DOMAIN ERROR
Pt.Half[1] R←2÷X
|              ^
      ∇Pt {
{Pt}:
      ∇R←Half
[1] R←X÷2
[2] ∇
SI DAMAGE
{Pt}:
      }
      )SAVE DAMAGEWS
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      )LOAD DAMAGEWS
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )SI
Pt.Half[¯1] *
      )SIS
Pt.Half[¯1]
*       V.Half
      →⎕LC
      )SI
      V.X
4 0
      V.Half
2 0
      

CLEAR WS
      ⍝ a suspended function's name shadowed by a newer level's argument, local, label or method: each level lists the line it runs
      ⎕FX 'G' '1÷0'
G
      G
DOMAIN ERROR
G[1] 1÷0
|      ^
      ⎕FX 'F1 G' '2÷0'
F1
      F1 3
DOMAIN ERROR
F1[1] 2÷0
|       ^
      ⎕FX 'F2;G' 'G←7' '3÷0'
F2
      F2
DOMAIN ERROR
F2[2] 3÷0
|       ^
      ⎕FX 'F3' 'G:4÷0'
F3
      F3
DOMAIN ERROR
F3[1] G:4÷0
|         ^
      ∇C {
{C}:
      ∇G
[1] 5÷0
[2] ∇
{C}:
      }
      O←⎕NEW 'C'
      O.G
DOMAIN ERROR
C.G[1] 5÷0
|        ^
      )SIS
C.G[1]
5÷0
 ^
*       O.G
F3[1]
G:4÷0
*       F3
F2[2]
3÷0
*       F2
F1[1]
2÷0
*       F1 3
G[1]
1÷0
*       G
      )SI
C.G[1] *
F3[1] *
F2[2] *
F1[1] *
G[1] *
      )SINL
C.G[1] *
F3[1] * G
F2[2] * G
F1[1] * G
G[1] *
      ⍴⎕SI
52
      ⍝ the same after a save and load of that state
      )SAVE SHADOWS
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      )LOAD SHADOWS
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )SIS
C.G[1]
5÷0
 ^
*       O.G
F3[1]
G:4÷0
*       F3
F2[2]
3÷0
*       F2
F1[1]
2÷0
*       F1 3
G[1]
1÷0
*       G
      →⎕LC
DOMAIN ERROR
C.G[1] 5÷0
|        ^
      )SIS 2
C.G[1]
5÷0
 ^
*       O.G
F3[1]
G:4÷0
      )SIC
      

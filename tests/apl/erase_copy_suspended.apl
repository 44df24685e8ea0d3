CLEAR WS
      ⍝ a suspended function is erased: its levels are damaged and leave at the next branch
      ⎕FX 'R←F2 N' 'R←N÷0'
F2
      ⎕FX 'R←CALLER N' 'R←1+F2 N'
CALLER
      CALLER 3
DOMAIN ERROR
F2[1] R←N÷0
|         ^
      )ERASE F2
SI DAMAGE
      ⎕NC 'F2'
0
      )SI
F2[¯1] *
CALLER[1]
      →⎕LC
VALUE ERROR
CALLER[1] R←1+F2 N
|             ^
      )SI
CALLER[1] *
      )SIC
      ⍝ a function pendent under a suspended one is not erased
      ⎕FX 'R←F2 N' 'R←N÷0'
F2
      CALLER 3
DOMAIN ERROR
F2[1] R←N÷0
|         ^
      )ERASE CALLER
NOT ERASED: CALLER
      )ERASE F2 NOSUCH
NOT FOUND: NOSUCH
SI DAMAGE
      )SI
F2[¯1] *
CALLER[1]
      )SIC
      ⍝ a function open in the line editor has its definition cancelled
      ∇R←NEW N
[1] R←N
[2] )ERASE NEW
      ⎕NC 'NEW'
0
      ⍝ copied over: a function with the same header and labels goes on with its new lines; a value damages the level
      ⎕FX 'R←F2 N' 'R←N×2'
F2
      F3←'a value'
      )SAVE COPYSRC
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      ⎕FX 'R←F2 N' 'R←N÷0'
F2
      ⎕FX 'R←F3 N' 'R←N÷0'
F3
      ⎕FX 'R←CALLER N' 'R←1+F2 N'
CALLER
      CALLER 3
DOMAIN ERROR
F2[1] R←N÷0
|         ^
      )COPY COPYSRC F2
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )SI
F2[1] *
CALLER[1]
      →⎕LC
7
      F3 1
DOMAIN ERROR
F3[1] R←N÷0
|         ^
      )COPY COPYSRC F3
~SAVED  [-0-9/.:]+ [-0-9/.:]+
SI DAMAGE
      )SI
F3[¯1] *
      →⎕LC
      )SI
      F3
a value
      ⍝ a pendent function is not copied over
      ⎕FX 'R←F2 N' 'R←N÷0'
F2
      CALLER 3
DOMAIN ERROR
F2[1] R←N÷0
|         ^
      )COPY COPYSRC CALLER F2
~SAVED  [-0-9/.:]+ [-0-9/.:]+
NOT COPIED: CALLER
      )SI
F2[1] *
CALLER[1]
      )SIC
      

CLEAR WS
      WORK←'precious' (⍳100)
      ⍝ A name made while a function is suspended, then the function cleared:
      ⍝ the name area of that one name must not outlive the command.
      ⎕FX 'F' 'L1:Pow'
F
      F
VALUE ERROR
F[1] L1:Pow
|        ^
      )GROUP GR Q
      )SIC
      )SAVE wsa
~\d{4}-\d\d-\d\d \d+\.\d\d\.\d\d
      )GRP GR
Q
      ⍝ A label (or any name with a value) cannot become a group
      F
VALUE ERROR
F[1] L1:Pow
|        ^
      )GROUP L1 Q
NOT GROUPED, NAME IN USE
      L1
1
      )SIC
      ⍴WORK
2
      

CLEAR WS
      ⍝ SIC and RESET run from executed text clear the state indicator,
      ⍝ the levels of executed text with it; a count counts the levels as
      ⍝ SI lists them.  The line that ran the text ends there.
      WORK←'precious' (⍳100)
      ⎕FX 'R←H' 'R←X'
H
      ⎕FX 'R←F' 'R←⍎'')SIC''' 'R←''not reached'''
F
      ⎕FX 'R←C1' 'R←⍎'')SIC 1''' 'R←''not reached'''
C1
      ⎕FX 'R←C2' 'R←1+C1' 'R←''resumed'''
C2
      ⍎')SIC'
      )SIC
      )SI
      H
VALUE ERROR
H[1] R←X
|       ^
      H
VALUE ERROR
H[1] R←X
|       ^
      ⍎')SIC' ⋄ 'not reached'
      )SI
      H
VALUE ERROR
H[1] R←X
|       ^
      H
VALUE ERROR
H[1] R←X
|       ^
      1+⍎')RESET 1'
      )SI
H[1] *
      )SIC
      H
VALUE ERROR
H[1] R←X
|       ^
      V←F
      V
VALUE ERROR
|      V
|      ^
      )SI
      ⍝ One level from a function's line: that function's; its caller is
      ⍝ left suspended where it stands
      H
VALUE ERROR
H[1] R←X
|       ^
      C2
      )SI
C2[1] *
H[1] *
      →⎕LC+1
resumed
      )SI
H[1] *
      ⍝ Execute-controlled text: its level, and one run under its trap,
      ⍝ cannot be suspended and go as well; H then stops as before
      H
VALUE ERROR
H[1] R←X
|       ^
      ⎕EC ')SIC'
      )SI
      H
VALUE ERROR
H[1] R←X
|       ^
      ⎕EC 'C2'
      )SI
H[1] *
      H
VALUE ERROR
H[1] R←X
|       ^
      '0' ⎕EA ')SIC 1'
      )SI
H[1] *
      )SIC
      WORK≡'precious' (⍳100)
1
      

CLEAR WS
      ⍝ → alone in a function that execute-controlled text called (directly,
      ⍝ or through ⍎ in either) ends the text with return code 5: the functions
      ⍝ and the levels of text are left down to the text of ⎕EC, whose caller
      ⍝ carries on with its trap word and interrupts as they were.
      WORK←'precious' (⍳100)
      ⎕FX 'R←TRY N' 'R←⍎N'
TRY
      ⎕FX 'R←ESC' '→'
ESC
      ⎕FX 'R←(FN OP GN) N' 'R←0' 'R←(FN N) GN N'
OP
      ⎕EC 'TRY ''→'''
5  0 0
      ⎕EC 'ESC'
5  0 0
      ⎕EC '⍎''ESC'''
5  0 0
      ⎕EC '⍎''TRY ''''→'''''''
5  0 0
      ⍴⎕SI
0
      ⍝ The function that ran ⎕EC goes on to its next line.
      ⎕FX 'R←CALLER' 'R←(⎕EC ''TRY ''''→'''''')[1]' 'R←R,⎕LC'
CALLER
      CALLER
5 2
      ⎕EC 'CALLER'
1  0 0  5 2
      ⍝ Errors are reported and suspend as before; ⎕EC still takes its own.
      ⍎'÷ OP × 0'
DOMAIN ERROR
OP[2] R←(FN N)GN N
|         ^
      →
      ⍴⎕SI
0
      (⎕EC '1÷0')[1 2]
0  5 4
      WORK≡'precious' (⍳100)
1
      

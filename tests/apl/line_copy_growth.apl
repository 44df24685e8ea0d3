CLEAR WS
      ⍝ A short first line, then longer lines that outgrow its copy: the copy is given back and the next taken as a listed block, the free workspace the same after every call
      W←0
      ⎕FX 'R←GROW N' 'R←N' 'R←R,''a longer second line than the first one'' ⋄ R←R,⍴R' 'R←R,⍴''a third line longer still than both the lines before it'''
GROW
      W←⎕WA
      GROW 1
1 a longer second line than the first one 40 55
      GROW 2
2 a longer second line than the first one 40 55
      W=⎕WA
1
      ⍝ The same in a recursion, a level's copy taken from the one its callee kept
      ⎕FX 'R←FIB N' '→2+N<2' 'R←(FIB N-1)+FIB N-2 ⋄ →0' 'R←N'
FIB
      W←⎕WA
      FIB 15
610
      W=⎕WA
1
      ⍝ An error on the longer line and its caret; the function suspended there runs on
      ⎕FX 'R←BAD N' 'R←N' 'R←R÷N-1 ⋄ R←R,''a longer line than the first'''
BAD
      BAD 1
DOMAIN ERROR
BAD[2] R←R÷N-1 ⋄ R←R,'a longer line than the first'
|          ^
      N←3
      →⎕LC
0.5 a longer line than the first
      ⍝ A stop on the longer line suspends the function before it
      3 ⎕STOP 'GROW'
3
      W←⎕WA
      GROW 1
GROW[3]
      ⎕LC
3
      →⎕LC
1 a longer second line than the first one 40 55
      )RESET
      W=⎕WA
1
      )OFF

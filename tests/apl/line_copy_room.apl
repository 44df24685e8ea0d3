CLEAR WS
      ⍝ Lines of different lengths in turn through a recursion, a very long line among short ones
      ⎕FX 'R←STEP N' 'R←N' 'R←R,''a line longer than the first one, with a constant'' ⋄ R←R,⍴R' '→(N≤0)/0' 'R←R,STEP N-1'
STEP
      STEP 2
2 a line longer than the first one, with a constant 50 1 a line longer than the
|      first one, with a constant 50 0 a line longer than the first one, with a c
|      onstant 50
      ⎕FX 'R←HUGE N' 'R←N' 'R←⍴''xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx''' 'R←R+N'
HUGE
      HUGE 1
1101
      HUGE 2
1102
      ⍝ An error on a short line after a long one shows that line alone
      ⎕FX 'R←BAD N' 'R←''yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy''' 'R←N÷0'
BAD
      BAD 1
DOMAIN ERROR
BAD[2] R←N÷0
|          ^
      )RESET
      ⍝ A suspended function given a longer line runs it once resumed
      ⎕FX 'R←SUSP N' 'R←N' 'R←R÷N-1' 'R←R,2'
SUSP
      SUSP 1
DOMAIN ERROR
SUSP[2] R←R÷N-1
|           ^
      N←2
      ∇SUSP[3]R←R,⍴'a much longer line than any of the lines before it in this function'∇
      →2
1 67
      )OFF

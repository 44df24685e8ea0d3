CLEAR WS
      ⍝ A function called from immediate execution after an error starts without it, and the error comes back at its return
      ⎕FX 'R←E' 'R←⎕ET'
E
      ⎕FX 'R←G X' 'R←⎕ET,E'
G
      ⎕ES 'MINE'
MINE
|      ⎕ES 'MINE'
|      ^
      E
0 0
      ⎕ET
0 1
      G 1
0 0 0 0
      ⎕ET
0 1
      ⍝ Execute-controlled text moves it into the frame of the call it makes
      ⎕EC 'E'
1  0 0  0 0
      ⎕ET
0 1
      ⍝ So does a call made by text executed at immediate level
      ⍎'E'
0 0
      ⎕ET
0 1
      ⍝ A call from a function's line keeps the level's error
      ⎕FX 'R←H' 'X←''0'' ⎕EA ''1÷0''' 'R←⎕ET,E'
H
      H
5 4 5 4
      ⎕ET
0 1
      ⍝ Execute-controlled text moves it there too
      ⎕FX 'R←K' 'X←''0'' ⎕EA ''1÷0''' 'R←⎕ET,⎕EC ''E'''
K
      K
5 4 1  0 0  0 0
      ⎕ET
0 1
      ⍝ A traced line's trace waits through the calls the line makes, traced or not
      ⎕FX 'R←P X' 'R←X,E'
P
      1 ⎕TRACE 'P'
1
      P 1
P[1] 1 0 0
1 0 0
      1 ⎕TRACE 'E'
1
      P 2
E[1] 0 0
P[1] 2 0 0
2 0 0
      0 ⎕TRACE 'E'

      ⍎'P 3'
P[1] 3 0 0
3 0 0
      

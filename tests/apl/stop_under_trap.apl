CLEAR WS
      ⍝ A stop on a line run under a trap in force (inside :Try, after
      ⍝ ⎕ERX) is not taken, as in a function called under a trap: the
      ⍝ session of such a stop would run under the function's trap.
      LOW←50⍴'l'
      ⎕FX 'R←E1 A' 'R←A+U1'
E1
      ⎕FX 'R←TRY A' ':Try' 'R←E1 A' ':CatchAll' 'R←¯2' ':EndTry' 'R←R,A'
TRY
      ⎕FX 'R←ERX A' 'Q←⎕ERX 4' 'R←A' 'R←R÷0' 'R←¯3'
ERX
      2 ⎕STOP 'TRY'
2
      TRY 12
¯2 12
      ⍎'TRY 12'
¯2 12
      2 3 ⎕STOP 'ERX'
2 3
      ERX 1
¯3
      ⍝ Outside the trap the stops are taken
      1 6 ⎕STOP 'TRY'
1 6
      TRY 12
TRY[1]
      ⍎'1+E1 2 3'
VALUE ERROR
E1[1] R←A+U1
|          ^
      )SI
E1[1] *
TRY[1] *
      )SIC 1
      →⎕LC
TRY[6]
      )SI
TRY[6] *
      →⎕LC
¯2 12
      )SI
      LOW←⍬ ⋄ SQ←(0⌈⎕WA-400)⍴' ' ⋄ ⎕EX 'SQ' ⋄ LOW←50⍴'l'
1
      

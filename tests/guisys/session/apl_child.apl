      ⎕WI 'C' 'New' 'APL'
      'C' ⎕WI 'status'
¯1
      'C' ⎕WI 'taskid'
0
      'C' ⎕WI 'execute' '⍳5'
DOMAIN ERROR
|      'C' ⎕WI 'execute' '⍳5'
|          ^
      'C' ⎕WI 'wssize' 5000
      'C' ⎕WI 'wssize'
102400
      'C' ⎕WI 'where' 1 2 3
LENGTH ERROR
|      'C' ⎕WI 'where' 1 2 3
|          ^
      E←⍬
      'C' ⎕WI 'onReady' 'E←E,⊂⎕EV'
      'C' ⎕WI 'onExecute' 'E←E,⊂⎕EV'
      'C' ⎕WI 'open'
      ⎕WE 60
      ID←'C' ⎕WI 'taskid'
      ID≠0
1
      (1⊃E)[2 6]≡42,ID
1
      'C' ⎕WI 'wssize' 200000
DOMAIN ERROR
|      'C' ⎕WI 'wssize' 200000
|          ^
      'C' ⎕WI 'execute' '⍳5'
      ⎕WE 60
      (2⊃E)[2 6]≡44,ID
1
      ⎕WE 60
      (3⊃E)[2 6]≡42,ID
1
      'C' ⎕WI 'Delete'
      

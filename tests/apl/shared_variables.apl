CLEAR WS
      ⍝ processor 3 makes offers; a processor number names no offers
      ⎕SVQ ⍳0
3
      ⍴⎕SVQ ⍳0
1
      ⍴⎕SVQ 3
0 0
      ⎕SVQ 0
DOMAIN ERROR
|      ⎕SVQ 0
|      ^
      ⎕SVQ 1 2
LENGTH ERROR
|      ⎕SVQ 1 2
|      ^
      ⎕SVQ 2 2⍴1
RANK ERROR
|      ⎕SVQ 2 2⍴1
|      ^
      ⍝ names that are not shared: degree 0, access bits 0, nothing to retract
      X←5
      ⎕SVO 'X'
0
      ⎕SVO 'X Y'
0 0
      ⎕SVO 2 1⍴'XY'
0 0
      ⎕SVR 'Y'
0
      ⎕SVC 'X'
0 0 0 0
      ⎕SVC 'X Y'
0 0 0 0
0 0 0 0
      1 0 1 0 ⎕SVC 'X'
0 0 0 0
      (2 4⍴1) ⎕SVC 'X Y'
0 0 0 0
0 0 0 0
      1 0 1 ⎕SVC 'X'
LENGTH ERROR
|      1 0 1 ⎕SVC 'X'
|            ^
      2 0 1 0 ⎕SVC 'X'
DOMAIN ERROR
|      2 0 1 0 ⎕SVC 'X'
|              ^
      ⎕SVO 5
DOMAIN ERROR
|      ⎕SVO 5
|      ^
      ⍝ an offer to processor 3 takes the variable's value; the first assignment names a library
      3 ⎕SVO 'X'
2
      X
NONCE ERROR
|      X
|      ^
      ⎕SVO 'X'
2
      ⎕SVC 'X'
1 1 1 1
      ⎕SVR 'X'
2
      ⎕SVO 'X'
0
      

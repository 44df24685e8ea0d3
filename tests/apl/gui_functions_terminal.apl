CLEAR WS
      ⎕WI 'F' 'New' 'Form'
NONCE ERROR
|      ⎕WI 'F' 'New' 'Form'
|      ^
      'F' ⎕WI 'caption'
NONCE ERROR
|      'F' ⎕WI 'caption'
|          ^
      ⎕WE 0
NONCE ERROR
|      ⎕WE 0
|      ^
      ⎕WE ¯1
NONCE ERROR
|      ⎕WE ¯1
|      ^
      ⍴⎕WSELF
0
      ⎕EV
NONCE ERROR
|      ⎕EV
|      ^
      ⎕WI 1 2
DOMAIN ERROR
|      ⎕WI 1 2
|      ^
      ⎕WI ,⊂'Fo'
LENGTH ERROR
|      ⎕WI,⊂'Fo'
|      ^
      'a' ⎕WE 0
DOMAIN ERROR
|      'a' ⎕WE 0
|          ^
      1 2 ⎕WE 0
LENGTH ERROR
|      1 2 ⎕WE 0
|          ^
      ⎕WE 1 2
RANK ERROR
|      ⎕WE 1 2
|      ^
      

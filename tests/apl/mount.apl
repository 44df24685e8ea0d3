CLEAR WS
      ⍝ ⎕MOUNT '' returns the mount table, ten rows of 260 characters
      ⍴⎕MOUNT ''
10 260
      ⍝ a character argument replaces the first rows, blank-padded
      M←⎕MOUNT 2 5⍴'AB'
      M[⍳3;⍳7]
ABABA
BABAB

      ⍴M
10 260
      M≡⎕MOUNT ''
1
      ⍝ a vector is one row, a scalar one row of one character
      (⎕MOUNT 'LIB')[1 2;⍳6]
LIB
BABAB
      (⎕MOUNT 'Q')[1 2;⍳6]
Q
BABAB
      ⍝ no columns, no rows stored
      (⎕MOUNT 3 0⍴'Z')[1 2;⍳6]
Q
BABAB
      (⎕MOUNT 0 5⍴'Z')[1 2;⍳6]
Q
BABAB
      ⍝ at most 10 rows of 260 characters
      ⎕MOUNT 11 3⍴'X'
LENGTH ERROR
|      ⎕MOUNT 11 3⍴'X'
|      ^
      ⎕MOUNT 261⍴'X'
LENGTH ERROR
|      ⎕MOUNT 261⍴'X'
|      ^
      ⎕MOUNT 11 0⍴'X'
LENGTH ERROR
|      ⎕MOUNT 11 0⍴'X'
|      ^
      ⍝ a refused argument leaves the table as it was
      (⎕MOUNT '')[1 2;⍳6]
Q
BABAB
      ⍴⎕MOUNT 10 260⍴'W'
10 260
      (⎕MOUNT '')[10;259 260]
WW
      ⎕MOUNT 2 2 2⍴'A'
RANK ERROR
|      ⎕MOUNT 2 2 2⍴'A'
|      ^
      ⍝ numbers go over the start of the table as 64-bit integers
      ⍴N←⎕MOUNT 1 2 3
650
      N[⍳3]
1 2 3
      +/0≠N[325+⍳325]
0
      ⍴⎕MOUNT 650⍴7
650
      ⎕MOUNT 651⍴1
LENGTH ERROR
|      ⎕MOUNT 651⍴1
|      ^
      ⎕MOUNT 1.5
DOMAIN ERROR
|      ⎕MOUNT 1.5
|      ^
      ⎕MOUNT 5 6 7.5
DOMAIN ERROR
|      ⎕MOUNT 5 6 7.5
|      ^
      (⎕MOUNT ⍳0)[⍳3]
7 7 7
      ⎕MOUNT 2 2⍴1
RANK ERROR
|      ⎕MOUNT 2 2⍴1
|      ^
      ⍴⎕MOUNT ⍳0
650
      

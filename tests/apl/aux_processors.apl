CLEAR WS
      ⍝ processor 3: the first assignment names the library that serves it
      3 ⎕SVO 'P'
2
      ⎕SVO 'P'
2
      3 ⎕SVO 'P'
2
      5 ⎕SVO 'P'
0
      P
NONCE ERROR
|      P
|      ^
      P←600⍴'a'
LENGTH ERROR
|      P←600⍴'a'
|      ^
      P←42
DOMAIN ERROR
|      P←42
|      ^
      P←'nosuchlibrary'
LOGICAL UNIT NOT FOUND
|      P←'nosuchlibrary'
|      ^
      P←'kovaapbroken'
COMPONENT NOT IN FILE
|      P←'kovaapbroken'
|      ^
      P←'kovaapstub'
      P←2 3⍴⍳6
      P
1 2 3
4 5 6
      P←'abc'
      P
abc
      ⍴P
3
      P←'fail'
DOMAIN ERROR
|      P←'fail'
|      ^
      P
abc
      ⎕NC 'P'
2
      )VARS
P
      ⎕SVR 'P'
CLOSED -
2
      P
VALUE ERROR
|      P
|      ^
      ⎕NC 'P'
0
      ⍝ processor 101 is found along the library folders, 102 in the installation's processors folder
      X←5
      101 ⎕SVO 'X'
2
      X
VALUE ERROR
|      X
|      ^
      X←1 2.5 ¯3
      X+1
2 3.5 ¯2
      102 ⎕SVO 'Y'
2
      Y←'hello'
      Y
hello
      103 ⎕SVO 'Z'
0
      ⎕NC 'Z'
0
      101 ⎕SVO 'REFUSE'
0
      ⎕NC 'REFUSE'
0
      ⍝ one processor for all names, or one per name
      (101 102) ⎕SVO 'X'
LENGTH ERROR
|      (101 102)⎕SVO 'X'
|               ^
      (101 102) ⎕SVO 2 1⍴'AB'
2 2
      ⎕SVO 'A B'
2 2
      ⎕SVR 2 1⍴'AB'
CLOSED A
CLOSED B
2 2
      ¯1 ⎕SVO 'A'
DOMAIN ERROR
|      ¯1 ⎕SVO 'A'
|         ^
      (1 1⍴3) ⎕SVO 'A'
RANK ERROR
|      (1 1⍴3)⎕SVO 'A'
|             ^
      3 ⎕SVO 1 2 3
DOMAIN ERROR
|      3 ⎕SVO 1 2 3
|        ^
      ⍝ a surrogate name is the name the processor knows
      101 ⎕SVO 'W SURR'
2
      ⎕EX 'W'
CLOSED SURR
1
      ⍝ a local shared variable is retracted when its function ends
      ∇R←F;S
[1] 101 ⎕SVO 'S'
[2] S←7
[3] R←S×2
[4] ∇
      F
2
CLOSED S
14
      ⍝ processors other than 3 and 100 up are half coupled, without a value
      5 ⎕SVO 'H'
1
      H
VALUE ERROR
|      H
|      ^
      H←1
VALUE ERROR
|      H←1
|      ^
      ⎕SVR 'H'
1
      ⍝ a value that breaks the record rules is refused
      101 ⎕SVO 'C'
2
      C←'corrupt'
      C
DOMAIN ERROR
|      C
|      ^
      ⍝ a clear retracts every shared variable
      )CLEAR
CLOSED X
CLOSED Y
CLOSED C
CLEAR WS
      ⍝ logical unit 20: processors by tie number
      'kovaapstub' ⍈[1000] 20 1 5

      (2 2⍴⍳4) ⍈[1000] 20 3 5

      ⍇[1000] 20 3 5
1 2
3 4
      ⍇[1000] 20 4
5
      ⍇[1000] 20 5
kovaapstub
      'kovaapstub' ⍈[1000] 20 1 5
duplicate tie number
FILE I/O ERROR
|      'kovaapstub'⍈[1000]20 1 5
|                  ^
      ⍇[1000] 20 1
duplicate tie number
      'kovaapstub' ⍈[1000] 20 1 100
invalid tie number
FILE I/O ERROR
|      'kovaapstub'⍈[1000]20 1 100
|                  ^
      ⍇[1000] 20 3 100
invalid tie number
FILE I/O ERROR
|      ⍇[1000]20 3 100
|      ^
      'fail' ⍈[1000] 20 3 5
DOMAIN ERROR
|      'fail'⍈[1000]20 3 5
|            ^
      'nosuchlibrary' ⍈[1000] 20 1 6
LOGICAL UNIT NOT FOUND
|      'nosuchlibrary'⍈[1000]20 1 6
|                     ^
      ⍇[1000] 20 6
NONCE ERROR
|      ⍇[1000]20 6
|      ^
      '' ⍈[1000] 20 2 5
CLOSED KOVAAPSTUB

      ⍇[1000] 20 4

      '' ⍈[1000] 20 2 5
invalid tie number
FILE I/O ERROR
|      ''⍈[1000]20 2 5
|        ^
      ⍝ a loaded workspace holds no shared variables; the end of the session stops every processor
      101 ⎕SVO 'KAB'
2
      KAB←1
      )SAVE ./svws
~[-0-9/.:]+ [-0-9/.:]+
      )LOAD ./svws
CLOSED KAB
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      ⎕NC 'KAB'
0
      101 ⎕SVO 'Q'
2
      'kovaapstub' ⍈[1000] 20 1 7

      )OFF
CLOSED Q
CLOSED KOVAAPSTUB

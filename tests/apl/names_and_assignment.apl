CLEAR WS
      A←3
      A
3
      'AB' 'C'
AB C
      A←3 4
      1 2 A
1 2  3 4
      X
VALUE ERROR
|      X
|      ^
      
      ⍝ a comment
      (A B)←1 2 3
LENGTH ERROR
|      (A B)←1 2 3
|      ^
      (A B)←1 2
      A
1
      B
2
      (A B)←5
      A B
5 5
      ()←3
SYNTAX ERROR
|      ()←3
|      ^
      C←D←7
      C D
7 7
      LONGNAME_NUMBER_ONE←1 2
      LONGNAME_NUMBER_ONE
1 2
      ⎕IO←0
      ⎕IO
0
      

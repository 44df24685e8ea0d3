CLEAR WS
      ⍝ Stores go in place when B fits A's type, else A widens once or is rebuilt.
      A←1 2 3 ⋄ A[2]←2.5 ⋄ A
1 2.5 3
      A←1 2 ⋄ A[2 1]←A ⋄ A
2 1
      B←1 0 1
      B[1]←2
      B
2 0 1
      B[2]←0.5
      B
2 0.5 1
      (1 2 3)[2]←5
SYNTAX ERROR
|      (1 2 3)[2]←5
|       ^
      X←5
      X[1]←2
RANK ERROR
|      X[1]←2
|      ^
      C←1 2 3
      C[2]←'x'
      C
1 x 3
      C[2]←2
      C
1 2 3
      D←'abc'
      D[3 2 1]←1 2 3
      D
3 2 1
      D[1]←⊂1 2
      D
1 2  2 1
      N←1 2 3
      N[2]←⊂1 2 3
      N
1  1 2 3  3
      N[2]←1 2 3
RANK ERROR
|      N[2]←1 2 3
|      ^
      ⍝ Shapes conform once their length-1 axes are left out.
      M←3 3⍴⍳9
      M[2;]←0
      M
1 2 3
0 0 0
7 8 9
      M[;2]←1 3⍴7 8 9
      M
1 7 3
0 8 0
7 9 9
      M[2;]←1 2
LENGTH ERROR
|      M[2;]←1 2
|      ^
      M[1 2;1]←2 2⍴1
RANK ERROR
|      M[1 2;1]←2 2⍴1
|      ^
      A←1 2 3
      A[⍬]←5
      A[⍬]←1 2
LENGTH ERROR
|      A[⍬]←1 2
|      ^
      A[2 2]←8 9
      A
1 9 3
      A[1 1;]←0
RANK ERROR
|      A[1 1;]←0
|      ^
      ⍝ A failed assignment leaves the variable as it was.
      A←1 2 3
      A[1 5]←9 9
INDEX ERROR
|      A[1 5]←9 9
|      ^
      A
1 2 3
      A[1 2.5]←7
DOMAIN ERROR
|      A[1 2.5]←7
|      ^
      A
1 2 3
      A[3 0]←'ab'
INDEX ERROR
|      A[3 0]←'ab'
|      ^
      A
1 2 3
      B←1 0 1
      B[1 2 4]←5 6.5 7
INDEX ERROR
|      B[1 2 4]←5 6.5 7
|      ^
      B
1 0 1
      ⎕FC[1]←','
      ⎕FC
,,*0_¯
      ⎕FC[7]←'x'
INDEX ERROR
|      ⎕FC[7]←'x'
|      ^
      ⎕IO[1]←0
INDEX ERROR
|      ⎕IO[1]←0
|      ^
      Z[1]←2
VALUE ERROR
|      Z[1]←2
|      ^
      

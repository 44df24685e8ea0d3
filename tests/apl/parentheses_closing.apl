CLEAR WS
      ⍝ A left parenthesis read over a right one below the top item closes it at once, whatever the top item: an array, a name's value, a function, a derived function, a call's result, an assignment's value, or nothing at all
      A←3 4
      (A)
3 4
      (2×A),(A+1)
6 8 4 5
      +/(⍳4)
10
      (+)/⍳4
10
      (+/)⍳4
10
      (+.×)/(2 2⍴⍳4)(2 2⍴⍳4)
 7 10
15 22
      ⎕FX 'R←F N' 'R←N×2'
F
      (F 3)+F 4
14
      ((F 1))
2
      (B←5)+1
6
      B
5
      (⍳0)

      ((A))
3 4
      ⍝ Empty parentheses, a parenthesis left open and one too many, with their carets
      ()
SYNTAX ERROR
|      ()
|      ^
      2+()
SYNTAX ERROR
|      2+()
|        ^
      (2+3
SYNTAX ERROR
|      (2+3
|      ^
      2+3)
SYNTAX ERROR
|      2+3)
      ())
SYNTAX ERROR
|      ())
      ((2)
SYNTAX ERROR
|      ((2)
|      ^
      ⍝ In a function, with the free workspace the same after the calls and an error with its caret suspending it
      ⎕FX 'R←G N' 'R←(F N)+(N)' 'R←R÷(N-1)' 'R←(R),(G2 R)'
G
      ⎕FX 'R←G2 N' 'R←(N)'
G2
      W←0
      W←⎕WA
      G 3
4.5 4.5
      W=⎕WA
1
      G 1
DOMAIN ERROR
G[2] R←R÷(N-1)
|        ^
      N←2
      →⎕LC
3 3
      )RESET
      ⍝ The step after a close, a shift, the primitive on its left applied or one left to the machine, and assignments that end their statements or not: the same traced and stopped
      ⎕FX 'R←H N;Q' 'Q←(N+1)' 'R←(Q×2)-(F Q) ⋄ R←Q←R,(Q)' 'R←(R)(2)'
H
      W←⎕WA
      H 3
0 4  2
      W=⎕WA
1
      1 2 3 ⎕TRACE 'H'
1 2 3
      2 ⎕STOP 'H'
2
      H 1
H[1] 2
H[2]
      →⎕LC
H[2] 0
⋄     0 2
H[3] 0 2  2
0 2  2
      0 ⎕STOP 'H'

      0 ⎕TRACE 'H'

      (2)F 3
VALENCE ERROR
|      (2)F 3
|         ^
      )OFF

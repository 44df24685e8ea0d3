CLEAR WS
      ⍝ A variable assigned its own catenation grows where it stands; every
      ⍝ result is the one the catenation gives
      V←1 2 3
      V←V,4
      V
1 2 3 4
      V←V,5 6 ⋄ V
1 2 3 4 5 6
      X←7 8 ⋄ V←V,X ⋄ V
1 2 3 4 5 6 7 8
      ⍝ the name on both sides of the comma
      V←V,V ⋄ V
1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8
      ⍝ numbers no wider than the vector's are converted; wider ones widen it
      F←1.5 2.5 ⋄ F←F,3 ⋄ F←F,1 0 ⋄ F
1.5 2.5 3 1 0
      N←1 2 ⋄ N←N,2.5 ⋄ N
1 2 2.5
      B←1 0 1 ⋄ B←B,0 ⋄ B←B,1 1 ⋄ B
1 0 1 0 1 1
      B←B,7 ⋄ B
1 0 1 0 1 1 7
      T←'ab' ⋄ T←T,'c' ⋄ T←T,'de' ⋄ T
abcde
      T←T,1 ⋄ ⍴T
6
      ⍝ scalars and empty vectors on the left take the general road
      S←5 ⋄ S←S,6 ⋄ S
5 6
      E←⍬ ⋄ E←E,1 ⋄ E
1
      ⍝ a copy taken before keeps its value
      W←V ⋄ V←V,9 ⋄ W ⋄ V
1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8
1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8 9
      ⎕←V←V,10
1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8 9 10
      ⍝ a failing catenation leaves the variable as it was
      M←2 2⍴1 ⋄ V←V,M
LENGTH ERROR
|      M←2 2⍴1 ⋄ V←V,M
|                   ^
      ⍴V
18
      ⍝ an argument appended to inside a function is the function's own
      ∇Z←ADD A
[1] A←A,9
[2] Z←A
[3] ∇
      U←1 2 ⋄ ADD U ⋄ U
1 2 9
1 2
      ∇R←GROW N;I
[1] R←0
[2] :For I :In ⍳N
[3] R←R,I
[4] :EndFor
[5] ∇
      (0,⍳1000)≡GROW 1000
1
      ⍝ Booleans across word boundaries
      ∇R←BITS N;I
[1] R←1
[2] :For I :In ⍳N
[3] R←R,2|I
[4] :EndFor
[5] ∇
      (1,1000⍴1 0)≡BITS 1000
1
      ∇R←TEXT N;I
[1] R←'x'
[2] :For I :In ⍳N
[3] R←R,'ab'
[4] :EndFor
[5] ∇
      ('x',1000⍴'ab')≡TEXT 500
1
      ⍝ vectors of one type given a scalar, a few elements or many at a time
      ∇R←PIECES V;I
[1] R←1↑V
[2] :For I :In ⍳30
[3] R←R,I⍴V
[4] :EndFor
[5] ∇
      ∇R←JOINED V
[1] R←(1↑V),⊃,/(⍳30)⍴¨⊂V
[2] ∇
      (PIECES 'abcdefghijklmnopqrstuvwxyz')≡JOINED 'abcdefghijklmnopqrstuvwxyz'
1
      (PIECES ⍳7)≡JOINED ⍳7
1
      (PIECES 0.25×⍳5)≡JOINED 0.25×⍳5
1
      ⍝ the heap compacted after every append (an operator's application)
      ∇R←SUMS N;I;S
[1] R←0.5 ⋄ S←0
[2] :For I :In ⍳N
[3] R←R,I ⋄ S←S++/R
[4] :EndFor
[5] R←S,+/R
[6] ∇
      SUMS 200
1353500 20100.5
      ⍝ a suspended function's local, then the global again
      ∇LOCAL;V
[1] V←1 2
[2] V←V,3
[3] ÷0
[4] ∇
      LOCAL
DOMAIN ERROR
LOCAL[3] ÷0
|         ^
      V←V,4 ⋄ V
1 2 3 4
      →
      ⍴V
18
      G←GROW 300
      )SAVE APPENDS
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      )LOAD APPENDS
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      G≡0,⍳300
1
      G←G,301 ⋄ ⍴G
302
      ⍝ The append's assignment as the assignment step leaves it: a shy value, passed on by a second arrow, shown by a trace, in executed text
      R←'ab' ⋄ R←R,'cd'
      Q←R←R,'ef' ⋄ Q R
abcdef abcdef
      ⍎'R←R,''gh'''
      ⍴⍎'R←R,''ij'' ⋄ R'
10
      ∇Z←TRIPLES N;I
[1] Z←''
[2] :For I :In ⍳N
[3] Z←Z,'abc'
[4] :EndFor
[5] ∇
      3 ⎕TRACE 'TRIPLES'
3
      TRIPLES 2
TRIPLES[3] abc
TRIPLES[3] abcabc
abcabc
      0 ⎕TRACE 'TRIPLES'

      3 ⎕STOP 'TRIPLES'
3
      TRIPLES 2
TRIPLES[3]
      Z

      →⎕LC
TRIPLES[3]
      Z
abc
      0 ⎕STOP 'TRIPLES'

      →⎕LC
abcabc
      ⍝ A constant appended by a statement of its own: where it cannot grow the variable in place the catenation and the assignment run as usual
      M←2 3⍴⍳6 ⋄ M←M⍪7 8 9 ⋄ M←M⍪0 ⋄ M
1 2 3
4 5 6
7 8 9
0 0 0
      M←M,'a' ⋄ ⍴M
4 4
      M←M⍪1 2
LENGTH ERROR
|      M←M⍪1 2
|         ^
      P←'ab' 'c' ⋄ P←P,'de' ⋄ P←P,5 ⋄ ⍴P
5
      P←3 ⋄ P←P⍪4 5 ⋄ P
3 4 5
      UNSET←UNSET,'ab'
VALUE ERROR
|      UNSET←UNSET,'ab'
|            ^
      ∇R←TAIL
[1] R←'abc'
[2] ∇
      TAIL←TAIL,'d'
SYNTAX ERROR
|      TAIL←TAIL,'d'
|      ^
      ∇Z←FILLT;I
[1] Z←'ab'
[2] I←0
[3] :Repeat
[4] Z←Z,'ABCDEFGHIJKLMNOPQRSTUVWXYZ'
[5] I←I+1
[6] :Until 0
[7] ∇
      B←(⎕WA-2000000)⍴' '
      FILLT
WS FULL
FILLT[4]   Z←Z,'ABCDEFGHIJKLMNOPQRSTUVWXYZ'
|              ^
      ⎕EX 'B'
1
      Z≡'ab',(26×I)⍴⎕A
1
      Z←Z,'!' ⋄ ¯1↑Z
!
      )RESET
      ⍝ In nearly full workspaces WS FULL falls where the general evaluation puts it, the constant's block standing in a hole or at the heap top
      ⎕FX 'FULLAT K;W' 'W←(⎕WA-K)⍴'' ''' 'GROWAT'
FULLAT
      ⎕FX 'GROWAT' 'R←''ab''' 'L:R←R,''abc'' ⋄ I←I+1 ⋄ →L'
GROWAT
      I←0 ⋄ R←'' ⋄ FULLAT 8408
WS FULL
FULLAT[2] GROWAT
|          ^
      I,⍴R
0 0
      )RESET
      I←0 ⋄ R←'' ⋄ FULLAT 8544
WS FULL
      I,⍴R
0 0
      )RESET
      I←0 ⋄ R←'' ⋄ FULLAT 8584
WS FULL
GROWAT[1] R←'ab'
|            ^
      I,⍴R
0 0
      )RESET
      I←0 ⋄ R←'' ⋄ FULLAT 8640
WS FULL
GROWAT[2] L:R←R,'abc' ⋄ I←I+1 ⋄ →L
|                ^
      I,⍴R
0 2
      )RESET
      I←0 ⋄ R←'' ⋄ FULLAT 8688
WS FULL
GROWAT[2] L:R←R,'abc' ⋄ I←I+1 ⋄ →L
|                           ^
      I,⍴R
0 5
      )RESET
      I←0 ⋄ R←'' ⋄ FULLAT 8768
WS FULL
GROWAT[2] L:R←R,'abc' ⋄ I←I+1 ⋄ →L
|               ^
      I,⍴R
2 8
      )RESET
      I←0 ⋄ R←'' ⋄ FULLAT 9016
WS FULL
GROWAT[2] L:R←R,'abc' ⋄ I←I+1 ⋄ →L
|               ^
      I,⍴R
44 134
      )RESET
      I←0 ⋄ R←'' ⋄ FULLAT 9400
WS FULL
GROWAT[2] L:R←R,'abc' ⋄ I←I+1 ⋄ →L
|               ^
      I,⍴R
108 326
      )RESET
      ⍝ Characters in double quotes, floats and empty constants appended by a statement of their own
      T←'ab' ⋄ T←T,"cd" ⋄ T←T,"e" ⋄ T
abcde
      F←1.5 ⋄ F←F,2.5 ⋄ F←F,0.25 ⋄ F←F,1E10 2.5 ⋄ F
1.5 2.5 0.25 10000000000 2.5
      Q←'ab' ⋄ Q←Q,'' ⋄ Q←Q,⍬ ⋄ ⍴Q
2
      

CLEAR WS
      ⍝ A statement that assigns a scalar pair of names, or of a name and a number, to a variable: the value, its type, errors that leave the variable as it was, other names, callers, stops, traces and the free workspace
      N←7 ⋄ K←2 ⋄ B←1 ⋄ Z←0 ⋄ C←'x' ⋄ BIG←9223372036854775807
      A←N ⋄ A←A+K ⋄ A
9
      A←A-1 ⋄ A
8
      A←N×K ⋄ A
14
      ⍝ Booleans become integers and back, floats and characters integers, in the same variable
      X←B ⋄ ⎕DR X
1
      X←X+B ⋄ X ⋄ ⎕DR X
2
2
      X←X=2 ⋄ X ⋄ ⎕DR X
1
1
      X←X∨Z ⋄ X ⋄ ⎕DR X
1
1
      X←X+1 ⋄ X ⋄ ⎕DR X
2
2
      ⍝ A Boolean and an integer either side, of two names and of a name and a number
      X←N ⋄ X←X-B ⋄ X ⋄ ⎕DR X
6
2
      X←B ⋄ X←X+N ⋄ X ⋄ ⎕DR X
8
2
      X←B ⋄ X←X-7 ⋄ X
¯6
      X←N ⋄ X←X<B ⋄ X ⋄ ⎕DR X
0
1
      F←2.5 ⋄ F←K+1 ⋄ F ⋄ ⎕DR F
3
2
      C2←'y' ⋄ C2←K⌈N ⋄ C2 ⋄ ⎕DR C2
7
2
      ⍝ Results the short road leaves to the primitive: overflow to float, logic on integers, a character argument, a vector target
      BIG←BIG+1 ⋄ BIG ⋄ ⎕DR BIG
9.223372037E18
3
      M←¯9223372036854775807 ⋄ M←M-K ⋄ M ⋄ ⎕DR M
¯9.223372037E18
3
      A←9 ⋄ A←A∧K
DOMAIN ERROR
|      A←9 ⋄ A←A^K
|               ^
      A
9
      A←A∧1
DOMAIN ERROR
|      A←A^1
|         ^
      A
9
      G←9 ⋄ G←G<10 ⋄ G ⋄ ⎕DR G
1
1
      M←¯9223372036854775807 ⋄ M←M-5 ⋄ M ⋄ ⎕DR M
¯9.223372037E18
3
      A←A+C
DOMAIN ERROR
|      A←A+C
|         ^
      A
9
      A←C+1
DOMAIN ERROR
|      A←C+1
|         ^
      A
9
      ⍝ Scalar functions the short road does not serve, of two names and of a name and a number, integers and Booleans
      A←7 ⋄ A←A÷K ⋄ A ⋄ A←7 ⋄ A←A*K ⋄ A ⋄ A←7 ⋄ A←A|K ⋄ A ⋄ A←7 ⋄ A←A!K ⋄ A
3.5
49
2
0
      A←7 ⋄ A←A÷2 ⋄ A ⋄ A←7 ⋄ A←A*2 ⋄ A ⋄ A←7 ⋄ A←A|2 ⋄ A ⋄ A←7 ⋄ A←A!2 ⋄ A
3.5
49
2
0
      X←B ⋄ X←X÷B ⋄ X ⋄ ⎕DR X ⋄ X←B ⋄ X←X*1 ⋄ X ⋄ ⎕DR X ⋄ X←B ⋄ X←X|K ⋄ X
1
3
1
2
0
      A←7 ⋄ A←A÷Z
DOMAIN ERROR
|      A←7 ⋄ A←A÷Z
|               ^
      A
7
      V←1 2 3 ⋄ V←V+1 ⋄ V
2 3 4
      V←1 2 3 ⋄ V←K+1 ⋄ V ⋄ ⍴V
3

      E←'' ⋄ E←K+1 ⋄ E ⋄ ⍴⍴E
3
0
      U←⍳0 ⋄ U←U+K ⋄ ⍴U
0
      ⍝ Targets that are no variable
      NEW←K+1 ⋄ NEW
3
      ⎕FX 'R←FN' 'R←1'
FN
      FN←K+1
SYNTAX ERROR
|      FN←K+1
|      ^
      FN←FN+1
SYNTAX ERROR
|      FN←FN+1
|      ^
      ⎕IO←B-1 ⋄ ⍳3
0 1 2
      ⎕IO←B+Z ⋄ ⍳3
1 2 3
      ⍝ A value shared with another name stays with it
      A←B←5 ⋄ A←A+1 ⋄ A B
6 5
      A←5 ⋄ B←A ⋄ A←A+K ⋄ A B
7 5
      B←A←5 ⋄ A←A+1 ⋄ A B
6 5
      ⍝ The statement's value is shy; an output or a second arrow shows or passes it
      A←5 ⋄ A←A+1
      ⎕←A←A+1
7
      Q←A←A+1 ⋄ Q A
8 8
      (A←A+1)+100
109
      A
9
      ⍎'A←A+1'
      A
10
      ⍎'A←A+1 ⋄ A'
11
      ⍝ The free workspace is as it was
      A←5 ⋄ W←⎕WA ⋄ A←A+1 ⋄ A←A+K ⋄ W-⎕WA
32
      ∇R←COUNT N;I
[1] R←0 ⋄ I←0
[2] L:R←R+I
[3] I←I+1
[4] →(I<N)/L
[5] ∇
      W←⎕WA ⋄ COUNT 100 ⋄ W=⎕WA
4950
1
      COUNT 0
0
      ⍝ A global changed by a function, the caller's local changed by a function it calls
      ∇BUMP
[1] T←T+10
[2] ∇
      T←1 ⋄ BUMP ⋄ T
11
      ∇R←OUTER;T
[1] T←1
[2] BUMP
[3] R←T
[4] ∇
      T←100 ⋄ OUTER ⋄ T
11
100
      ∇R←PLUS
[1] R←T
[2] BUMP
[3] ∇
      T←1 ⋄ (PLUS)+T
12
      T←1 ⋄ T+PLUS
12
      ∇R←SUMFOR N;I
[1] R←0
[2] :For I :In ⍳N
[3] R←R+I
[4] :EndFor
[5] ∇
      SUMFOR 10
55
      ⍝ Arguments are the function's own
      ∇R←INC X
[1] X←X+1
[2] R←X
[3] ∇
      A←5 ⋄ INC A ⋄ A
6
5
      ∇R←X ADDL Y
[1] X←X+Y
[2] R←X Y
[3] ∇
      A←5 ⋄ A ADDL A ⋄ A
10 5
5
      ∇X←INC2 X
[1] X←X+1
[2] ∇
      A←5 ⋄ INC2 A ⋄ A
6
5
      ⍝ A stop on the line stops before it on every pass; the variables are as the passes left them
      3 ⎕STOP 'SUMFOR'
3
      SUMFOR 3
SUMFOR[3]
      R I
0 1
      →⎕LC
SUMFOR[3]
      R I
1 2
      →⎕LC
SUMFOR[3]
      R I
3 3
      →⎕LC
6
      0 ⎕STOP 'SUMFOR'

      ⍝ A traced line shows each pass's value
      3 ⎕TRACE 'SUMFOR'
3
      SUMFOR 3
SUMFOR[3] 1
SUMFOR[3] 3
SUMFOR[3] 6
6
      0 ⎕TRACE 'SUMFOR'

      3 4 ⎕TRACE 'COUNT'
3 4
      COUNT 3
COUNT[3] 1
COUNT[4] →2
COUNT[3] 2
COUNT[4] →2
COUNT[3] 3
COUNT[4] →⍳0
3
      0 ⎕TRACE 'COUNT'

      ⍝ An error in the statement stops the loop with the variable as it was
      ∇R←ADDTO V;I
[1] R←0
[2] :For I :In V
[3] R←R+I
[4] :EndFor
[5] ∇
      ADDTO 1 2 'a' 4
DOMAIN ERROR
ADDTO[3]   R←R+I
|              ^
      R I
3 a
      ⎕LC
3
      →
      ADDTO 9223372036854775806 1 1
9.223372037E18
      ⎕DR ADDTO 9223372036854775806 1 1
3
      )SI
      ⍝ Functions an operator calls, each with text executed before the assigned pairs; a pair assigned next to executed text
      ⎕FX 'R←T TRY3 K;I' 'R←⍎T' 'I←K ⋄ R←R+I' 'R←R+1'
TRY3
      X←(⊂'2') TRY3¨1 2
      X
4 5
      ⎕FX 'R←T TRY5 K;I' 'R←0' 'I←⍎T' 'I←I+K ⋄ R←R+I'
TRY5
      X←(⊂'2') TRY5¨1 2
      X
3 4
      X←(⊂'2') TRY5¨1
      X
3
      ⎕FX 'R←T TRY6 K;I' 'R←''0'' ⎕EA T' 'I←K ⋄ R←R+I'
TRY6
      Y←(⊂'1÷0') TRY6¨1 2 ⋄ Y
1 2
      ⎕FX 'R←TRY7 K' 'R←⍎''K'' ⋄ R←R+1'
TRY7
      Z←TRY7¨1 2 ⋄ Z
2 3
      W←0 ⋄ W←W+⍎'W←W+1' ⋄ W
2
      

CLEAR WS
      ⍝ ⎕CR gives a function's lines as a matrix, a vector with carriage returns, or a vector of vectors
      ∇R←A F B
[1] R←A+B
[2] R←R×2
[3] ∇
      ⎕CR 'F'
R←A F B
R←A+B
R←R×2
      ⍴⎕CR 'F'
3 7
      1 ⎕CR 'F'
R←A F B
R←A+B
R←R×2
      ⍴1 ⎕CR 'F'
19
      2 ⎕CR 'F'
R←A F B R←A+B R←R×2
      ⍴¨2 ⎕CR 'F'
7  5  5
      ⍝ Names of no function give the empty result of the form
      ⍴⎕CR 'NOSUCH'
0 0
      ⍴1 ⎕CR 'NOSUCH'
0
      V←5
      ⍴⎕CR 'V'
0 0
      ⍴⎕CR ''
0 0
      ⍴⎕CR 5
0 0
      3 ⎕CR 'F'
DOMAIN ERROR
|      3 ⎕CR 'F'
|        ^
      ⎕CR 2 2⍴'AB'
RANK ERROR
|      ⎕CR 2 2⍴'AB'
|      ^
      ⍝ Control structures are listed indented
      ∇T
[1] :If 1
[2] 'yes'
[3] :EndIf
[4] ∇
      ⎕CR 'T'
T
:If 1
  'yes'
:EndIf
      ⍝ ⎕FX defines from a vector of lines, a matrix or a text with carriage returns, and gives the name
      ⎕FX 'R←G X' 'R←X+1'
G
      G 4
5
      ⎕FX 2 5⍴'R←H XR←X×2'
H
      H 4
8
      ⎕EX 'F'
1
      ⎕FX 1 ⎕CR 'H'
H
      ⎕FX ⎕CR 'T'
T
      T
yes
      ⎕FX ,⊂'R←ONE'
ONE
      ⍝ A line in error gives its number in the index origin, and nothing is defined
      ⎕FX 'R←K X' 'R←X∇' 'R←1'
2
      ⎕NC 'K'
0
      ⎕IO←0
      ⎕FX 'R←K X' 'R←X∇'
1
      ⎕IO←1
      ⎕FX 'R←F' 5
2
      ⎕FX 'R←A B C D' 'R←1'
1
      ⍝ A failing text leaves the function it would replace as it was
      ⎕FX 'R←G X' 'R←X∇'
2
      G 4
5
      ⍝ A suspended function is replaced in place and goes on with its new line
      ∇S
[1] 1÷0
[2] ∇
      S
DOMAIN ERROR
S[1] 1÷0
|      ^
      ⎕FX 'S' '2+2'
S
      →⎕LC
4
      S
4
      ⍝ Argument errors
      ⎕FX ''
1
      ⎕FX 'X'
RANK ERROR
|      ⎕FX 'X'
|      ^
      ⎕FX 5
DOMAIN ERROR
|      ⎕FX 5
|      ^
      ⎕FX ⍳0
DOMAIN ERROR
|      ⎕FX⍳0
|      ^
      ⎕FX 2 2 2⍴'A'
RANK ERROR
|      ⎕FX 2 2 2⍴'A'
|      ^
      2 ⎕FX 'R←F'
DOMAIN ERROR
|      2 ⎕FX 'R←F'
|        ^
      '1' ⎕FX 'R←F'
DOMAIN ERROR
|      '1' ⎕FX 'R←F'
|          ^
      0 1 ⎕FX 'R←F'
LENGTH ERROR
|      0 1 ⎕FX 'R←F'
|          ^
      (1 1⍴0) ⎕FX 'R←F'
F
      0 1 2 3 ⎕FX 'R←Z' 'R←1'
Z
      Z
1
      ⍝ A locked function has no text
      ∇R←L X
[1] R←X+1
[2] ⍫
      ⍴⎕CR 'L'
0 0
      ⍴1 ⎕CR 'L'
0 0
      ⍝ A function can fix another one and go on; it cannot replace itself while it runs
      ∇R←MAKE N
[1] R←⎕FX ('R←',N,' X') 'R←X×10'
[2] R←R,'!'
[3] ∇
      MAKE 'TEN'
TEN!
      TEN 3
30
      ⍎'⎕FX ''R←TWO'' ''R←2'''
TWO
      TWO
2
      ∇R←SELF
[1] R←⎕FX 'R←SELF' 'R←0'
[2] ∇
      SELF
1
      

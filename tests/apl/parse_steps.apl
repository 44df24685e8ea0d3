CLEAR WS
      ⍝ A value alone in its statement is shown; statements of a line in turn, empty ones among them
      5
5
      X←3 ⋄ X
3
      ⍝ a comment alone
      5 ⍝ a value and a comment
5
      'a' 'b' ⍝ two constants in a strand
ab
      1 2 3,4
1 2 3 4
      ⋄ ⋄ 3 ⋄ ⋄ 4 ⋄
3
4
      ⍝ Thousands of empty statements in one line
      ⍎(5000⍴'⋄'),'7'
7
      X ⋄ X←4 ⋄ X+1
3
5
      1 ⋄ 2 ⋄ 3
1
2
3
      ⍝ Brackets after an array and after a function, dots, operators
      (⍳5)[2]
2
      +/[1] 2 2⍴⍳4
4 6
      ⌽[1] 2 2⍴⍳4
3 4
1 2
      A←2 3⍴⍳6 ⋄ A[2;3]
6
      1 2+.×3 4
11
      1 2∘.×3 4
3 4
6 8
      +/⍳4
10
      ⍝ Parentheses close around values, strands of them and a derived function
      (1 2)(3 4)
1 2  3 4
      ((1 2))
1 2
      P←2 3 ⋄ (P)(P)
2 3  2 3
      1(2 3)4
1  2 3  4
      (+/)1 2 3
6
      ((2)+(3))×(4)
20
      (+)
SYNTAX ERROR
|      (+)
      ()
SYNTAX ERROR
|      ()
|      ^
      ⍝ Errors at the parse step report the same token
      2+
VALUE ERROR
|      2+
|       ^
      +2 3 4 ⍝ c
2 3 4
      2+UNDEFINED
VALUE ERROR
|      2+UNDEFINED
|        ^
      (2 3
SYNTAX ERROR
|      (2 3
|      ^
      2 3)
SYNTAX ERROR
|      2 3)
      ]
SYNTAX ERROR
|      ]
      X[1]←
RANK ERROR
|      X[1]←
|      ^
      ←3
SYNTAX ERROR
|      ←3
      ⍝ Function lines: a control word alone on its line, a value error in a suspended function
      ∇R←F N;I
[1] :For I :In ⍳N
[2] R←I
[3] :EndFor
[4] R←R+UNDEFINED
[5] ∇
      F 3
VALUE ERROR
F[4] R←R+UNDEFINED
|         ^
      →
      ∇R←G N
[1] R←0
[2] :If N>0
[3] R←1
[4] :Else
[5] R←2
[6] :EndIf
[7] ∇
      G 1
1
      G 0
2
      ∇H
[1] ⍝ nothing but a comment
[2] ⋄ ⋄
[2] :If 1 ⋄ 'yes' ⋄ :EndIf
[3] ∇
      H
yes
      2←3
SYNTAX ERROR
|      2←3
|      ^
      ⍝ Strands of names
      A←1 ⋄ B←2 ⋄ A B
1 2
      A B,3
1 2 3
      (A B)
1 2
      ⎕IO←0 ⋄ (⍳5)[2] ⋄ ⎕IO←1
2
      F 2
VALUE ERROR
F[4] R←R+UNDEFINED
|         ^
      )SI
F[4] *
      ⎕LC
4
      →
      ⎕LC

      )OFF

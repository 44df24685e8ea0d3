CLEAR WS
      ⍝ Values at the ends of statements: shown, assigned, results and no results, a line's statements in turn
      ∇R←F X
[1] R←X+1
[2] ∇
      ∇G
[1] 'g'
[2] ∇
      ∇H X
[1] ∇
      G ⋄ 'after' ⋄ H 3 ⋄ 4
g
after
4
      H 3
      X←G
g
VALUE ERROR
|      X←G
|      ^
      F 2 ⋄ X←3 ⋄ X ⋄ (X←4) ⋄ X X
3
3
4 4
      1 ⋄ 2 ⋄ ⍳0 ⋄ 3
1
2

3
      A←2 3⍴⍳6 ⋄ A[;2] ⋄ A[1;] ⋄ +/[2]A
2 5
1 2 3
6 15
      ⍝ A line in the long form: one statement too long for the short length field
      ⍎'1 ⋄ ⍴''',(70000⍴'a'),''' ⋄ 3 ⋄ X←4 ⋄ X ⋄ F X'
1
70000
3
4
5
      ⍝ Each kind of step a pair of items selects, and the errors of pairs that bind wrongly
      +/¨⍳3
1 2 3
      2 +.× 3
6
      1 2,¨3 4
1 3  2 4
      2 F 3
VALENCE ERROR
|      2 F 3
|        ^
      F]
SYNTAX ERROR
|      F]
      2 F)
SYNTAX ERROR
|      2 F)
|        ^
      +]
SYNTAX ERROR
|      +]
      1 2 3]
SYNTAX ERROR
|      1 2 3]
      2 ¨
SYNTAX ERROR
|      2¨
      F¨¨
SYNTAX ERROR
|      F¨¨
      2 ← 3
SYNTAX ERROR
|      2←3
|      ^
      X ← ←
SYNTAX ERROR
|      X←←
|       ^
      (F)
SYNTAX ERROR
|      (F)
      )OFF

CLEAR WS
      ⍝ An array that becomes a left argument, with what stands below it and after it
      ∇R←A PLUS B
[1] R←A+B
[2] ∇
      A←1 2 3 ⋄ B←4
      2 PLUS 3
5
      1 0 1/A
1 3
      2+/1 2 3 4
3 5 7
      1 2,¨3 4
1 3  2 4
      A[2]+B
6
      B+A[2]
6
      (1+2)×3
9
      -2+3
¯5
      1 2∘.×3
3 6
      2 +¨ 1 2
3 4
      2 -/ 7 3 1
4 2
      X←2+3 ⋄ X
5
      2 (+/) 1 2 3
3 5
      2 3 ⍴ A
1 2 3
1 2 3
      UNDEFINED+2
VALUE ERROR
|      UNDEFINED+2
|      ^
      2 UNDEFINED 3
VALUE ERROR
|      2 UNDEFINED 3
|        ^
      2+
VALUE ERROR
|      2+
|       ^
      +
SYNTAX ERROR
|      +
      2 3+.×
VALUE ERROR
|      2 3+.×
|           ^
      ⍝ Constants in turn: strands, at a statement's end, before names and functions
      1 2 3
1 2 3
      ⋄ 5
5
      2 A
2  1 2 3
      1 'a' 2
1 a 2
      'ab' 3 (4 5)
ab 3  4 5
      ∇R←LOOP N;I;S
[1] S←0
[2] :For I :In ⍳N
[3] S←S+1 2 3 4 5[1+5|I]
[4] :EndFor
[5] R←S,2 3
[6] ∇
      LOOP 10
RANK ERROR
LOOP[3]   S←S+1 2 3 4 5[1+5|I]
|                       ^
      →
      ∇R←LOOP2 N;I;S
[1] S←0
[2] :For I :In ⍳N
[3] S←S+(1 2 3 4 5)[1+5|I]
[4] :EndFor
[5] R←S,2 3
[6] ∇
      LOOP2 10
30 2 3
      LOOP2 0
0 2 3
      ∇R←COUNT N;I
[1] R←0 ⋄ I←0
[2] TOP:I←I+1
[3] R←R+2×I
[4] →TOP×⍳I<N
[5] ∇
      COUNT 0
2
      COUNT 1
2
      COUNT 1000
1001000
      ⎕IO←0 ⋄ COUNT 3
2
      ⎕IO←1
      ⍝ A line whose tokens outnumber a poll's interval, with an error at its end
      1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1
40
      UNDEFINED+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1
VALUE ERROR
|      UNDEFINED+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+
|      1+1+1+1
|      ^
      )OFF

CLEAR WS
      ⍝ V←V⍪X appends major cells where V's value stands
      M←1 3⍴1 2 3
      M←M⍪4 5 6 ⋄ M←M⍪2 3⍴7 8 9 10 11 12 ⋄ M
 1  2  3
 4  5  6
 7  8  9
10 11 12
      ⍝ a copy taken before keeps its value
      K←M ⋄ M←M⍪0 0 0 ⋄ ⍴K ⋄ ⍴M
4 3
5 3
      ⍝ wider numbers widen the matrix; a scalar extends to a row
      B←1 2⍴1 0 ⋄ B←B⍪1 1 ⋄ B←B⍪0.5 2 ⋄ B←B⍪9 ⋄ B
1   0
1   1
0.5 2
9   9
      ⍝ characters to characters, numbers to characters make it mixed
      C←1 2⍴'ab' ⋄ C←C⍪'cd' ⋄ C←C⍪1 2 ⋄ C
a b
c d
1 2
      ⍝ a wrong length or rank leaves the variable as it was
      L←2 2⍴1 ⋄ L←L⍪1 2 3
LENGTH ERROR
|      L←2 2⍴1 ⋄ L←L⍪1 2 3
|                   ^
      ⍴L
2 2
      L←L⍪2 2 2⍴1
      ⍴L
3 2 2
      ⍝ three axes: one plane or planes of the same shape
      P←1 2 2⍴⍳4 ⋄ P←P⍪2 2⍴5 6 7 8 ⋄ P←P⍪1 2 2⍴9 ⋄ ⍴P ⋄ +/,P
3 2 2
72
      ⍝ an empty matrix takes the general road
      E←0 2⍴0 ⋄ E←E⍪3 4 ⋄ E←E⍪5 6 ⋄ E
3 4
5 6
      ⍝ along the last axis a matrix is not appended in place
      R←2 1⍴1 2 ⋄ R←R,3 4 ⋄ R
1 3
2 4
      ⍝ rows grown in a loop, Booleans across word boundaries, ⎕IO 0
      ∇R←ROWS N;I
[1] R←0 2⍴0
[2] :For I :In ⍳N
[3] R←R⍪I,2|I
[4] :EndFor
[5] ∇
      (⍉(⍳1000),[0.5]2|⍳1000)≡ROWS 1000
1
      ∇R←BOOLS N;I
[1] R←1 3⍴0
[2] :For I :In ⍳N
[3] R←R⍪3⍴1=2|I
[4] :EndFor
[5] ∇
      (1 3⍴0)≡1 3↑B←BOOLS 1000 ⋄ (1000 3⍴1 1 1 0 0 0)≡1 0↓B
1
1
      ⎕IO←0 ⋄ (3 2⍴0 0 1 1 2 0)≡ROWS 3 ⋄ ⎕IO←1
1
      ⍝ nested values take the general road
      N←1 2⍴(1 2)(3 4) ⋄ N←N⍪(5 6)(7 8) ⋄ ⍴N ⋄ N[2;2]
2 2
7 8
      ⍝ the first axis named: the same append; the last axis named: the general road
      A←1 2⍴1 2 ⋄ A←A,[1]3 4 ⋄ A←A⍪[1]5 6 ⋄ A
1 2
3 4
5 6
      A←A,[2]7 8 9 ⋄ A
1 2 7
3 4 8
5 6 9
      ⎕IO←0 ⋄ Z←1 2⍴1 2 ⋄ Z←Z,[0]3 4 ⋄ Z←Z,[1]5 6 ⋄ Z ⋄ ⎕IO←1
1 2 5
3 4 6
      Q←1 2⍴1 2 ⋄ Q←Q,[1.5]3 4
RANK ERROR
|      Q←1 2⍴1 2 ⋄ Q←Q,[1.5]3 4
|                     ^
      ⍴Q
1 2
      Q←Q,[3]1
AXIS ERROR
|      Q←Q,[3]1
|         ^
      ⍴Q
1 2
      

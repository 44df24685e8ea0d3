CLEAR WS
      ⍝ ⍳ of a count of one element, scalar or vector, Boolean or integer
      ⍳1
1
      ⍳0

      ⍳1=1
1
      ⍳1=0

      ⍳,1
1
      ⍳,0

      ⍳,5
1 2 3 4 5
      ⍳1↑0 1

      ⍳1↑1 0
1
      ⍴⍳1
1
      ⍴⍳1=1
1
      ⍴⍳,0
0
      ⍴⍳0
0
      ⎕DR ⍳1
2
      ⎕DR ⍳1=1
2
      ⎕DR ⍳0
2
      ⎕DR ⍳,1=1
2
      ⍝ other one-element counts go the general way
      ⍳1 1⍴3
1 2 3
      ⍳1 1⍴1
1
      ⍳1.0
1
      ⍳,2.0
1 2
      ⍳1 1 1⍴0

      ⍝ and so do the errors
      ⍳¯1
DOMAIN ERROR
|      ⍳¯1
|      ^
      ⍳,¯1
DOMAIN ERROR
|      ⍳,¯1
|      ^
      ⍳¯5
DOMAIN ERROR
|      ⍳¯5
|      ^
      ⍳2.5
DOMAIN ERROR
|      ⍳2.5
|      ^
      ⍳,'a'
DOMAIN ERROR
|      ⍳,'a'
|      ^
      ⍳⊂1
1
      ⍳⍳0
RANK ERROR
|      ⍳⍳0
|      ^
      ⍳1 1
RANK ERROR
|      ⍳1 1
|      ^
      ⍳[1]1
AXIS ERROR
|      ⍳[1]1
|      ^
      ⍳¨1 2 0
1  1 2
      (⍳1)←3
SYNTAX ERROR
|      (⍳1)←3
|        ^
      ⎕IO←0
      ⍳1
0
      ⍳1=1
0
      ⍳,3
0 1 2
      ⍳0

      ⍴⍳1=0
0
      ⎕IO←1
      ⍝ the result taking the block of a one-element argument
      X←,4 ⋄ Y←⍳,1 ⋄ X Y (⍴Y)
4  1  1
      Z←⍳X ⋄ X Z
4  1 2 3 4
      V←⍳1 ⋄ V[1]←7 ⋄ V (⍳1)
7  1
      W←⍳1=1 ⋄ W←W,2 ⋄ W
1 2
      ⍝ as the list of a :For loop
      :For I :In ⍳1 ⋄ I ⋄ :EndFor
1
      :For I :In ⍳1=1 ⋄ I ⋄ :EndFor
1
      :For I :In ⍳,2 ⋄ I ⋄ :EndFor
1
2
      :For I :In ⍳1=0 ⋄ 'never' ⋄ :EndFor
      ⍝ in a branch loop, at both index origins
      ∇R←COUNT N;I
[1] R←⍬ ⋄ I←0
[2] TOP:I←I+1
[3] R←R,I
[4] →TOP×⍳I<N
[5] ∇
      COUNT 3
1 2 3
      COUNT 1
1
      ⎕IO←0
      COUNT 3
1
      ⎕IO←1
      ⍝ as the target of a selective assignment, or within one
      X←1
      (⍳X)←2
DOMAIN ERROR
|      (⍳X)←2
|       ^
      Y←,1
      (⍳Y)←2
DOMAIN ERROR
|      (⍳Y)←2
|       ^
      X Y
1  1
      Z←1 2 3
      ((⍳1)⍴Z)←9
      Z
9 2 3
      )OFF

CLEAR WS
      ⍝ Deep recursion returns through every level
      ∇R←DEPTH N
[1] R←N
[2] →(N=0)/0
[3] R←1+DEPTH N-1
[4] ∇
      DEPTH 300
300
      ⍝ A result never set: VALUE ERROR where the value is used, nothing shown otherwise
      ∇R←NORESULT N
[1] →0
[2] ∇
      X←NORESULT 1
VALUE ERROR
|      X←NORESULT 1
|      ^
      NORESULT 1
      ⍝ Arguments and locals shadow globals only while the function runs
      V←'global'
      ∇R←SHADOW V;W
[1] W←V×2
[2] R←W+1
[3] ∇
      SHADOW 4
9
      V
global
      W
VALUE ERROR
|      W
|      ^
      ∇R←FIB N
[1] →2+N<2
[2] R←(FIB N-1)+FIB N-2 ⋄ →0
[3] R←N
[4] ∇
      FIB 15
610
      ⍝ An error at the bottom of a recursion suspends every level; resumed with →⎕LC
      ∇R←DOWN N
[1] →(N=0)/3
[2] R←N+DOWN N-1 ⋄ →0
[3] R←1÷N
[4] ∇
      DOWN 4
DOMAIN ERROR
DOWN[3] R←1÷N
|           ^
      )SI
DOWN[3] *
DOWN[2]
DOWN[2]
DOWN[2]
DOWN[2]
      ⎕LC
3 2 2 2 2
      N←0.5
      →⎕LC
12
      )SI
      DOWN 3
DOMAIN ERROR
DOWN[3] R←1÷N
|           ^
      )RESET
      ⍝ A dyadic function's result keeps the type the primitive gave
      ∇R←L PLUS R2
[1] R←L+R2
[2] ∇
      2 PLUS 3
5
      9223372036854775807 PLUS 1
9.223372037E18
      1 PLUS 1=1
2
      ⎕DR 1 PLUS 0
2
      ⍝ A function fixed again with another header binds its new names
      ∇R←G X
[1] R←X+1
[2] ∇
      G 1
2
      ⎕FX 'R←A G B;T' 'T←A×B' 'R←T+1'
G
      2 G 3
7
      T
VALUE ERROR
|      T
|      ^
      ⎕FX 'R←G X;T;U' 'T←X' 'U←T×2' 'R←T+U'
G
      G 5
15
      U
VALUE ERROR
|      U
|      ^
      

CLEAR WS
      ⍝ A dyadic primitive applied as its left argument is shifted, for each class of token left of it: errors report the function
      V←1 2 ⋄ W←1 2 3
      V+W
LENGTH ERROR
|      V+W
|       ^
      (V+W)
LENGTH ERROR
|      (V+W)
|        ^
      X←V+W
LENGTH ERROR
|      X←V+W
|         ^
      →V+W
LENGTH ERROR
|      →V+W
|        ^
      ⌽V+W
LENGTH ERROR
|      ⌽V+W
|        ^
      +/V+W
LENGTH ERROR
|      +/V+W
|         ^
      V[1]+W
2 3 4
      Y[V+W]
LENGTH ERROR
|      Y[V+W]
|         ^
      Y[1;V+W]
LENGTH ERROR
|      Y[1;V+W]
|           ^
      V V+W
LENGTH ERROR
|      V V+W
|         ^
      V+.×W
LENGTH ERROR
|      V+.×W
|         ^
      ∇R←F N
[1] R←N
[2] ∇
      F V+W
LENGTH ERROR
|      F V+W
|         ^
      X←2+3 ⋄ X
5
      (1+2)×3+4
21
      ⌽1 2+3
5 4
      +/1 2+3
9
      2×F 3+4
14
      V[2-1]
1
      

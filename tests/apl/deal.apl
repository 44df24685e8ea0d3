CLEAR WS
      ⍝ A deal from the same ⎕RL is the same deal
      ⎕RL←16807
      A←20?100
      ⎕RL
896544303
      ⎕RL←16807
      A≡20?100
1
      ⍴∪A
20
      ∧/(A≥1)∧A≤100
1
      ⍝ Every value of the range, each once
      X←5?5
      X[⍋X]
1 2 3 4 5
      ∪(⍳5)∊5?5
1
      ⎕IO←0
      Y←3?3
      Y[⍋Y]
0 1 2
      ⎕IO←1
      ⍴0?5
0
      0?0

      ⍝ Rejection from a range too large to lay out
      B←12?4E6
      ⍴∪B
12
      ∧/(B≥1)∧B≤4E6
1
      ⍴∪1000?1E12
1000
      ⍝ One element on each side, integers only
      (,3)?,10
7 6 3
      ⍴(1 1⍴3)?10
3
      6?5
DOMAIN ERROR
|      6?5
|       ^
      ¯1?5
DOMAIN ERROR
|      ¯1?5
|        ^
      1 2?10
RANK ERROR
|      1 2?10
|         ^
      3?1 2
RANK ERROR
|      3?1 2
|       ^
      2.5?10
DOMAIN ERROR
|      2.5?10
|         ^
      'A'?10
DOMAIN ERROR
|      'A'?10
|         ^
      (⊂1 2)?10
DOMAIN ERROR
|      (⊂1 2)?10
|            ^
      3?⊂1 2
DOMAIN ERROR
|      3?⊂1 2
|       ^
      3?[1]10
AXIS ERROR
|      3?[1]10
|       ^
      

CLEAR WS
      ⍝ F fails inside G: F is suspended at its line and G waits for it
      ∇G X;⎕IO;Y
[1] ⎕IO←0
[2] Y←'G'
[3] F X
[4] 'G ENDS'
[5] ∇
      ∇F X;Y
[1] Y←X×2
[2] 1÷X
[3] 'F ENDS'
[4] ∇
      Y←'GLOBAL' ⋄ X←'OUTER'
      G 0
DOMAIN ERROR
F[2] 1÷X
|      ^
      ⍝ The names seen are those of the newest level
      Y X ⎕IO
0 0 0
      ⍝ → with a line number resumes F there; F returns into G, which ends
      →3
F ENDS
G ENDS
      Y ⎕IO
GLOBAL 1
      ⍝ A failure while one is suspended stacks another level on it
      G 0
DOMAIN ERROR
F[2] 1÷X
|      ^
      G 0
DOMAIN ERROR
F[2] 1÷X
|      ^
      Y←5
      ⍝ → alone leaves the newest suspension only
      →
      Y ⎕IO
0 0
      →
      Y ⎕IO
GLOBAL 1
      ⍝ A recursion that fails at its bottom keeps every level; → leaves them all
      ∇R←DOWN N
[1] →2+N=0
[2] R←1+DOWN N-1 ⋄ →0
[3] R←1÷N
[4] ∇
      DOWN 100
DOMAIN ERROR
DOWN[3] R←1÷N
|           ^
      N
0
      →
      N
VALUE ERROR
|      N
|      ^
      ⍝ Leaving the levels restored the names they had localised
      X Y ⎕IO
OUTER GLOBAL 1
      

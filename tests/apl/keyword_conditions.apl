CLEAR WS
      ⍝ The conditions of :If and :While: Boolean and integer scalars, names, one-item vectors, floats
      ∇R←TEST C
[1] R←'no'
[2] :If C
[3] R←'yes'
[4] :EndIf
[5] ∇
      TEST 1
yes
      TEST 0
no
      TEST 1=1
yes
      TEST ,1
yes
      TEST 1.0
yes
      TEST 0.0
no
      X←1 ⋄ TEST X
yes
      TEST 2
DOMAIN ERROR
TEST[2] :If C
      TEST ¯1
DOMAIN ERROR
TEST[2] :If C
      TEST 1 0
LENGTH ERROR
TEST[2] :If C
      TEST 'a'
DOMAIN ERROR
TEST[2] :If C
      TEST 2 2⍴1
RANK ERROR
TEST[2] :If C
      )RESET
      ∇R←COUNT N;K
[1] R←0 ⋄ K←N
[2] :While K
[3] R←R+1 ⋄ K←K-1
[4] :EndWhile
[5] ∇
      COUNT 1
1
      COUNT 0
0
      COUNT 3
DOMAIN ERROR
COUNT[2] :While K
      )RESET
      

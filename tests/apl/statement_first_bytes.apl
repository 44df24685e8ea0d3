CLEAR WS
      ⍝ Statements whose first byte could be a control word's: numbers and characters of those codes
      ∇R←K N;X
[1] X←0
[2] 97 ⋄ 99 ⋄ 101 ⋄ 103 ⋄ 105 ⋄ 1 97
[3] 'a' ⋄ 'c' ⋄ 'e' ⋄ 'g' ⋄ 'ik'
[4] 113 ⋄ 195 ⋄ 201 ⋄ 205 ⋄ 225 ⋄ 235 ⋄ 247 ⋄ 1 225
[5] :If N=97 ⋄ 'yes' ⋄ :Else ⋄ 'no' ⋄ :EndIf
[6] R←X
[7] ∇
      K 97
97
99
101
103
105
1 97
a
c
e
g
ik
113
195
201
205
225
235
247
1 225
yes
0
      K 0
97
99
101
103
105
1 97
a
c
e
g
ik
113
195
201
205
225
235
247
1 225
no
0
      )OFF

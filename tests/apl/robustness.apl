CLEAR WS
      ⍝ A function standing where the right argument belongs has no value
      1++
VALUE ERROR
|      1++
|       ^
      1 ⍴ ⍴
VALUE ERROR
|      1⍴⍴
|       ^
      1E99999 ? ⍵
VALUE ERROR
|      1.79769313486232E308?⍵
|                          ^
      ⍝ Binomials of negative integers, and huge ones that end
      (-⍳4)∘.!-⍳4
 1  0  0 0
¯1  1  0 0
 1 ¯2  1 0
¯1  3 ¯3 1
      1E300!¯2
1E300
      1E300!¯1E300
DOMAIN ERROR
|      1E300!¯1E300
|           ^
      ¯2E300!¯1E300
DOMAIN ERROR
|      ¯2E300!¯1E300
|            ^
      ⍝ Operators chained in a nearly full workspace: the heap may move
      A←20900000⍴' '
      ⍴+¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨⍳3
WS FULL
|      ⍴+¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨⍳3
|                                     ^
      ⍴A
20900000
      2+3
5
      ⍝ A naked branch at the evaluated-input prompt leaves every level
      ⍝ down to the session, from a bracket list or a function alike.
      [⎕9]
⎕:
      →
      ∇F
[1] X←⎕
[2] 'after'
[3] ∇
      F
⎕:
      →
      'back'
back
      

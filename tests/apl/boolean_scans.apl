CLEAR WS
      ⍝ Each scan of a Boolean function on Booleans against its definition:
      ⍝ item i of f\V is f/ of the first i items, reduced from the right.
      ⍝ Rare ones, rare zeros and even odds, over lengths around the 64-bit
      ⍝ words; along the last axis of a matrix as the scan of each row, along
      ⍝ the first as the scan of each column.
      ∇R←F FAILURES ODDS;L;V;M
[1] R←0
[2] :For L :In (⍳70),127 128 129 191 192 193 255 256 257 640
[3] V←ODDS≥?L⍴100
[4] R←R+~⍎'(',F,'\V)≡',F,'/¨(⍳L)↑¨⊂V'
[5] R←R+~⍎'(',F,'\~V)≡',F,'/¨(⍳L)↑¨⊂~V'
[6] M←(3,L)⍴V,(~V),V
[7] R←R+~⍎'(',F,'\M)≡⊃',F,'\¨⊂[2]M'
[8] R←R+~⍎'(',F,'⍀⍉M)≡⍉⊃',F,'\¨⊂[2]M'
[9] :EndFor
[10] ∇
      ⎕RL←16807
      F←'≥≤<>≠=∧∨⍱⍲'
      F FAILURES¨1
0 0 0 0 0 0 0 0 0 0
      F FAILURES¨50
0 0 0 0 0 0 0 0 0 0
      F FAILURES¨99
0 0 0 0 0 0 0 0 0 0
      ⍝ All ones and all zeros, in the order of F: until the first value that
      ⍝ makes x f b a constant, the items alternate where f negates.
      ⊃⍎¨F,¨⊂'\12⍴1'
1 1 1 1 1 1 1 1 1 1 1 1
1 1 1 1 1 1 1 1 1 1 1 1
1 0 0 0 0 0 0 0 0 0 0 0
1 0 1 0 1 0 1 0 1 0 1 0
1 0 1 0 1 0 1 0 1 0 1 0
1 1 1 1 1 1 1 1 1 1 1 1
1 1 1 1 1 1 1 1 1 1 1 1
1 1 1 1 1 1 1 1 1 1 1 1
1 0 0 0 0 0 0 0 0 0 0 0
1 0 1 0 1 0 1 0 1 0 1 0
      ⊃⍎¨F,¨⊂'\12⍴0'
0 1 0 1 0 1 0 1 0 1 0 1
0 1 1 1 1 1 1 1 1 1 1 1
0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0
0 1 0 1 0 1 0 1 0 1 0 1
0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0
0 1 0 1 0 1 0 1 0 1 0 1
0 1 1 1 1 1 1 1 1 1 1 1
      (⊃⍎¨F,¨⊂'\12⍴0')≡⊃,¨⍎¨F,¨⊂'⍀12 1⍴0'
1
      ⍝ Empty arguments and a single element.
      ⍴¨(≥\⍳0)(⍱⍀0 3⍴1)(⍲\3 0⍴0)
0  0 3  3 0
      ≥\1
1
      ⍝ Comparisons of integers and floats: the first item stands, each later
      ⍝ one is 0 or 1.
      <\3 1 2
3 0 0
      ≥\0.5 0.25 1 0 2
0.5 1 1 1 1
      =\¯1 ¯1 0 2 2 2
¯1 1 0 0 0 0
      >⍀3 2⍴5 ¯1 0.5 2 1 1
5 ¯1
1  0
1  0
      

CLEAR WS
      ⍝ Nested searches of rows of numbers, pairs, triples and scalars, within ⎕CT: every answer of index of, membership, unique, intersection and without checked against pairwise match, and some shown
      ⎕FX 'R←A PIDX B' 'R←⎕IO++⌿∧⍀~A∘.≡B'
PIDX
      ∇R←W CHECK V
[1] R←((W⍳V)≡W PIDX V),((V∊W)≡∨/V∘.≡W),((∪V)≡((⍳⍴V)=V PIDX V)/V),((W∩V)≡(∨/W∘.≡V)/W),((W~V)≡(~∨/W∘.≡V)/W),(∪W)≡((⍳⍴W)=W PIDX W)/W
[2] ∇
      ⍝ Integer pairs of both signs with float pairs among them, sought moved by just under, at and just over ⎕CT times the first number, under several ⎕CT and both origins
      ∇R←CT EDGE F;⎕CT;W;V;B;E
[1] ⎕CT←CT
[2] W←((⍳60),¨-⍳60),((0.25+⍳20),¨3×⍳20),((-0.5+⍳10),¨⍳10),(¯1000.5,¨⍳20),2000,¨⍳20
[3] B←2 7⍴7 3.25 ¯3.5 ¯1000.5 2000 2000 ¯1.5 ¯7 9 3 20 20 1 1
[4] E←(⎕CT⌈1E¯15)×F
[5] V←(⌽W),(,B[⎕IO;]∘.×1+E),¨,B[⎕IO+1;]∘.+0×E
[6] R←W CHECK V
[7] R←R,+/V∊W
[8] ∇
      F←¯2 ¯1.00001 ¯1 ¯0.99999 0 0.99999 1 1.00001 2
      1E¯14 EDGE F
1 1 1 1 1 1 149
      1E¯10 EDGE F
1 1 1 1 1 1 157
      1E¯5 EDGE F
1 1 1 1 1 1 170
      1E¯3 EDGE F
1 1 1 1 1 1 171
      0.1 EDGE F
1 1 1 1 1 1 170
      0.4 EDGE F
1 1 1 1 1 1 176
      0 EDGE F
1 1 1 1 1 1 137
      ⎕IO←0
      1E¯5 EDGE F
1 1 1 1 1 1 158
      0.1 EDGE F
1 1 1 1 1 1 170
      ⎕IO←1
      ⍝ Positions shown: floats within ⎕CT of integer pairs, the first of several matches
      ⎕CT←1E¯3
      W←(⍳100),¨100+⍳100
      W[10 20 30]←(10.005 110)(20 120.1)(¯30 130)
      V←(10 110)(20 120)(30 130)(10.01 110)(5.002 105)(¯30.02 130),94⍴⊂0.5 0.5
      7↑W⍳V
10 20 101 10 5 30 101
      7↑V∊W
1 1 0 1 1 1 0
      W CHECK V
1 1 1 1 1 1
      ⍝ Zero and a zero from a negative product, and tiny numbers beside them
      Z←0×¯1.5
      W←(0 0)(Z 0)(0 Z)(1E¯300 0)(¯1E¯300 0)(0 1E¯300),(⍳100),¨0
      V←(0 0)(Z Z)(1E¯300 Z)(0 0.5),⌽W
      ⎕CT←1E¯14
      6↑W⍳V
1 1 4 107 106 105
      W CHECK V
1 1 1 1 1 1
      ⎕CT←0.1
      6↑W⍳V
1 1 4 107 106 105
      W CHECK V
1 1 1 1 1 1
      ⍝ Negative numbers, and integers and floats of both signs in one row
      W←(-⍳100),¨(¯1*⍳100)×⍳100
      V←(W+0.0001×(⍴W)⍴1 0 0),W×¯1
      ⎕CT←1E¯3
      (W CHECK V),+/V∊W
1 1 1 1 1 1 100
      ⎕CT←1E¯5
      (W CHECK V),+/V∊W
1 1 1 1 1 1 97
      ⍝ Large magnitudes, where ⎕CT spans many integers: a float row matches integer rows far apart, the first of them answered
      W←(1E12+⍳150),¨2E12+⍳150
      V←(1E12+0.5+⍳100),¨2E12+⍳100
      ⎕CT←1E¯13
      10↑W⍳V
151 151 151 151 151 151 151 151 151 151
      (W CHECK V),+/V∊W
1 1 1 1 1 1 0
      ⎕CT←1E¯12
      10↑W⍳V
1 2 3 4 5 6 7 8 9 10
      (W CHECK V),+/V∊W
1 1 1 1 1 1 100
      ⎕CT←1E¯10
      10↑W⍳V
1 1 1 1 1 1 1 1 1 1
      (W CHECK V),+/V∊W
1 1 1 1 1 1 100
      ⎕CT←1E¯5
      10↑W⍳V
1 1 1 1 1 1 1 1 1 1
      (W CHECK V),+/V∊W
1 1 1 1 1 1 100
      ⍝ Equal keyed numbers at both ends of a run: groups of one first number just within and just beyond ⎕CT of the sought ones
      W←,(100×1-0.001×0.9 1 1.1 0)∘.,⍳40
      W←W,,(100÷1-0.001×0.9 1 1.1)∘.,⍳40
      V←(100+0×⍳40),¨⍳40
      V←V,(100.000001+0×⍳40),¨⍳40
      ⎕CT←1E¯3
      20↑W⍳V
1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20
      (W CHECK V),+/V∊W
1 1 1 1 1 1 80
      ⍝ Rows whose first numbers are all one: the second orders them
      W←1,¨(0.5×⍳150)
      V←1,¨(⌽0.5×⍳150)×1.00001
      ⎕CT←1E¯5
      5↑W⍳V
150 149 148 147 146
      (W CHECK V),+/V∊W
1 1 1 1 1 1 150
      ⍝ Triples, quadruples and scalars nested among vectors
      W←(⍳120),¨(2×⍳120),¨3×⍳120
      V←(W×1.0001),W,(⊂1 2 3.0003)
      ⎕CT←1E¯3
      (W CHECK V),+/V∊W
1 1 1 1 1 1 241
      W←(⍳120),¨(2×⍳120),¨(3×⍳120),¨4.5×⍳120
      V←(W×1.0001),⌽W
      (W CHECK V),+/V∊W
1 1 1 1 1 1 240
      ⍝ Rows of other lengths, scalars among rows, characters, deeper items and integers beyond 2*53 among them search as before
      W←((⍳100),¨0.5+⍳100),⊂1 2 3
      V←(⌽W),(⊂1 2 3.001),⊂2 2.5
      (W CHECK V),+/V∊W
1 1 1 1 1 1 103
      W←(⊂1.5 2.5),(⍳100),1.5+⍳10
      V←⌽W
      (W CHECK V),+/V∊W
1 1 1 1 1 1 111
      W←((⍳100),¨0.5+⍳100),⊂'ab'
      V←⌽W
      (W CHECK V),+/V∊W
1 1 1 1 1 1 101
      W←((⍳100),¨0.5+⍳100),⊂(1 2)(3 4)
      V←⌽W
      (W CHECK V),+/V∊W
1 1 1 1 1 1 101
      W←((⍳100),¨0.5+⍳100),⊂9007199254740993 1
      V←(⌽W),⊂9007199254740992 1.0
      (W CHECK V),+/V∊W
1 1 1 1 1 1 102
      W←(⍳100),¨(0.5+⍳100),¨(⍳100),¨(⍳100),¨⍳100
      V←⌽W×1.0001
      (W CHECK V),+/V∊W
1 1 1 1 1 1 100
      ⍝ Boolean rows beside integer and float ones
      W←(100⍴(0 1)(1 0)(1 1)),(⍳50),¨0.5
      V←(1 0.0000001)(1.0000001 1),⌽W
      ⎕CT←1E¯5
      4↑W⍳V
151 3 150 149
      (W CHECK V),+/V∊W
1 1 1 1 1 1 151
      ⍝ Twenty thousand pairs with floats and repeats among them, against the same search with an item of characters added, which the general search serves
      ∇R←CT LARGE N;⎕CT;W;V;X
[1] ⎕CT←CT
[2] W←(⌊(⍳N)÷3),¨N|7×⍳N
[3] W[11×⍳⌊N÷11]←W[11×⍳⌊N÷11]+0.5
[4] V←(⌽W),W×1+CT×(0.5 1 1.5)[1+3|⍳N]
[5] X←W,⊂'x'
[6] R←((W⍳V)≡(X⍳V)⌊1+⍴W),((V∊W)≡V∊X),((∪V)≡¯1↓∪V,⊂'x'),((W∩V)≡¯1↓X∩V,⊂'x'),((V~W)≡V~X),+/V∊W
[7] ∇
      1E¯5 LARGE 20000
1 1 1 1 1 33333
      1E¯3 LARGE 20000
1 1 1 1 1 35661
      0.1 LARGE 20000
1 1 1 1 1 37928
      )OFF

CLEAR WS
      ⍝ Items that match across kinds of array and levels: a nested vector of simple scalars
      X←1 'a' ⋄ X[2]←2 ⋄ X≡1 2
1
      T←(⊂¨⍳150),⊂X
      T⍳⊂1 2
151
      (⊂1 2)∊T
1
      U←(150⍴⊂1 2),⊂X
      (T⍳U)[1 151]
151 151
      ⍴∪U
1
      ⍴U∩T
151
      ⍴U~T
0
      ⍝ Floats equal within tolerance inside items, at several magnitudes
      S←⊂¨(⍳200)÷7
      G←⊂¨((⍳200)÷7)×1+1E¯15
      +/S=G
200
      +/S≡¨G
200
      (S⍳G)≡⍳200
1
      ⍴∪S,G
200
      ⎕CT←0
      (S⍳G)≡⍳200
0
      ⍴∪S,G
400
      ⎕CT←1E¯14
      ⍝ Negative zero and zero
      Z←0×¯1.5
      ZS←(⊂¨⍳150),⊂(1 0.5)
      ZS⍳⊂1,0.5+Z
151
      ZS⍳⊂(1 0.5×1+1E¯15)
151
      ⍝ Integers and floats that are equal inside items
      H←⊂¨1.5,⍳199
      H⍳⊂¨(⍳100)+0.0
2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30
|      31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54
|      55 56 57 58 59 60 61 62 63 64 65 66 67 68 69 70 71 72 73 74 75 76 77 78
|      79 80 81 82 83 84 85 86 87 88 89 90 91 92 93 94 95 96 97 98 99 100 101
      ⍝ Empty items of each kind
      E←(⊂⍬),(⊂''),(⊂0⍴⊂⍬),⊂¨⍳150
      E⍳(⊂''),(⊂⍬),(⊂0⍴⊂''),⊂¨⍳70
2 1 154 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29
|      30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53
|      54 55 56 57 58 59 60 61 62 63 64 65 66 67 68 69 70 71 72 73
      ⍝ Items with numbers on the edges of the hash buckets, against one-by-one searches
      ⎕FX 'R←A PIDX B;J' 'R←⍬' ':For J :In ⍳⍴B' 'R←R,A⍳B[J]' ':EndFor'
PIDX
      ⎕FX 'R←A PMEM B;J' 'R←⍬' ':For J :In ⍳⍴A' 'R←R,A[J]∊B' ':EndFor'
PMEM
      ⎕FX 'R←CHECK V;S;G;H' 'S←⊂¨V' 'G←⊂¨V×1-⎕CT÷3' 'H←⊂¨V×1+⎕CT÷3' 'R←((S⍳G)≡S PIDX G),((S⍳H)≡S PIDX H),((G⍳H)≡G PIDX H)' 'R←R,((G∊S)≡G PMEM S),((⍴∪S,G,H)≡⍴((X⍳X)=⍳⍴X)/X←S,G,H),(⍴G~S),(⍴G∩S)'
CHECK
      E←1+2*(⍳45)-50
      V←E,(-E),(E×3),(E×7),(E×2*40),(E×2*¯30),⍳100
      CHECK V
1 1 1 1 1 0 370
      ⎕CT←1E¯10
      CHECK V
1 1 1 1 1 0 370
      ⎕CT←1E¯13
      CHECK V
1 1 1 1 1 0 370
      ⎕CT←0
      CHECK V
1 1 1 1 1 0 370
      ⎕CT←1E¯14
      ⍝ Items of two and three numbers on edges, and nested deeper
      P←(⊂¨E),¨(⊂¨E×3)
      Q←(⊂¨E×1-3E¯15),¨(⊂¨E×3×1+3E¯15)
      P2←P,(⊂¨⍳100)
      Q2←Q,(⊂¨⍳100)
      (P2⍳Q2)≡P2 PIDX Q2
1
      (P2⍳Q2)
1 1 1 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29
|      30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53
|      54 55 56 57 58 59 60 61 62 63 64 65 66 67 68 69 70 71 72 73 74 75 76 77
|      78 79 80 81 82 83 84 85 86 87 88 89 90 91 92 93 94 95 96 97 98 99 100 101
|      102 103 104 105 106 107 108 109 110 111 112 113 114 115 116 117 118 119
|      120 121 122 123 124 125 126 127 128 129 130 131 132 133 134 135 136 137
|      138 139 140 141 142 143 144 145
      P3←P,¨⊂¨E×7 ⋄ Q3←Q,¨⊂¨E×7×1-3E¯15
      P3←P3,⊂¨⍳100 ⋄ Q3←Q3,⊂¨⍳100
      (P3⍳Q3)≡P3 PIDX Q3
1
      P4←⊂¨⊂¨P2 ⋄ Q4←⊂¨⊂¨Q2
      (P4⍳Q4)≡P4 PIDX Q4
1
      ⍝ Integers beyond 2*53 beside floats in items
      BIG←(2*53)+⍳100
      (⊂¨BIG,0.5)⍳⊂¨BIG
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
|      1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
|      1 1 1 1 1 1 1 1 1 1 1 1 1 2 2 3 3 6 6 7 7 10 10
      ((⊂¨BIG,0.5)⍳⊂¨BIG)≡(⊂¨BIG,0.5) PIDX ⊂¨BIG
1
      

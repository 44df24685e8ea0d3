CLEAR WS
      ⍝ ~ of integers and floats packs 64 at a time when all are exactly 0 or 1; other values fall back to the element way
      F←¯1↓(130⍴0 1),0.5
      ⎕DR F
3
      (~F)≡~130⍴0 1
1
      G←F ⋄ G[65]←0×¯1 ⋄ G[130]←1+1E¯15 ⋄ (~G)≡~130⍴0 1
1
      G[130]←0.5 ⋄ ~G
DOMAIN ERROR
|      G[130]←0.5 ⋄ ~G
|                   ^
      G[130]←1 ⋄ G[64]←2 ⋄ ~G
DOMAIN ERROR
|      G[130]←1 ⋄ G[64]←2 ⋄ ~G
|                           ^
      (+/~63↑F),(+/~64↑F),(+/~65↑F),+/~128↑F
32 32 33 64
      ~0⍴F

      ⍴~1↑F
1
      I←130⍴1 0 ⋄ +/~I
65
      I[130]←2 ⋄ ~I
DOMAIN ERROR
|      I[130]←2 ⋄ ~I
|                 ^
      I[130]←¯1 ⋄ ~I
DOMAIN ERROR
|      I[130]←¯1 ⋄ ~I
|                  ^
      ⍝ Integers compared with floats are converted a group at a time; groups holding integers beyond plus or minus 2*51 convert one by one
      J←(¯2*51),(¯1+2*51),(2*51),(1+2*53),(2*62),¯3,(1-2*51),(-2*52)
      K←¯1↓J,0.5
      (J=K+1),(J<K+1),(J>K-1),(K≤J+1)
1 1 1 1 1 0 1 1 0 0 0 0 0 1 0 0 0 0 0 0 0 1 0 0 1 1 1 1 1 1 1 1
      (J=K),(J≠K),(K<J),(J>K)
1 1 1 1 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
      (70⍴J)≥70⍴K
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
|      1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      L←(129⍴7),2*52 ⋄ M←¯1↓L,0.5 ⋄ (¯3↑L=M),(¯3↑L=M+1),(¯2↑L<M+1)
1 1 1 0 0 1 1 0
      +/(130⍴3 4)>¯1↓(130⍴2.5 4.5),0.5
65
      (67⍴3)=2.5+67⍴0.5 1
1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0
|      1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1
      3 4 5<4.5
1 1 0
      (⍳0)=⍳0.5-0.5

      

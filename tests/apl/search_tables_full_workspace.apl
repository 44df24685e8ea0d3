CLEAR WS
      ⍝ Each search with room for its table, then in the fullest workspace that holds its answer: the answers match
      ∇R←K TRY E;W
[1] W←(⎕WA-K)⍴' ' ⋄ R←⍎E
[2] ∇
      ∇R←SAME E;B;K
[1] K←⎕WA ⋄ B←⍎E ⋄ K←500+K-⎕WA
[2] L:→(0≢R←'0' ⎕EA 'K TRY E')/M ⋄ K←200+⌈K×1.05 ⋄ →L
[3] M:R←B≡R
[4] ∇
      OPS←'X⍳Y' 'Y⍳X' 'X∊Y' 'Y∊X' '∪X' '∪Y' 'X~Y' 'Y~X' 'X∩Y' 'X∪Y'
      ⍝ Integers: wide, near the largest range of a direct table, with zeros and negatives
      X←(?1000⍴1E9)-5E8 ⋄ X[?50⍴1000]←0 ⋄ Y←X[?700⍴1000],(?300⍴1E9),0
      SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      X←?1000⍴12000 ⋄ Y←?1200⍴14000
      SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      X←?1000⍴68000 ⋄ Y←?2000⍴70000
      SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      ⍝ Characters
      X←⎕UCS ?3000⍴300 ⋄ Y←⎕UCS ?2000⍴200
      SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      ⍝ Floats equal within ⎕CT across bucket edges, then under ⎕CT 0
      X←(?1000⍴1E6)÷7 ⋄ Y←(X×1+(?1000⍴5)×1E¯14),X[?300⍴1000]×1-3E¯14
      SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      ⎕CT←0
      SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      ⎕CT←1E¯13
      ⍝ Integers against floats
      X←?1000⍴500 ⋄ Y←(?1000⍴1000)÷2
      SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      X←Y ⋄ Y←(?1000⍴500),1E15+?10⍴5
      SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      ⍝ Nested items near equal within ⎕CT, short packed items and longer ones
      EE←1+2*-27+⍳10
      K←(1 2)(1 (2 3))('ab')(,'a')('a' 1)(2 2⍴1 2 3 4)(⊂'')(⍬)(1.5 2)(1,1+1E¯15)(EE,¨1),(1,¨EE+2*¯50),(EE,¨⊂¨'x',¨EE)
      X←K[?2000⍴⍴K] ⋄ Y←K[?1500⍴⍴K]
      SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      X←⊂[2]⎕UCS 96+?2000 3⍴6 ⋄ Y←⊂[2]⎕UCS 96+?1500 3⍴7
      SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      X←⊂[2]?2000 2⍴40 ⋄ Y←⊂[2]?1500 2⍴50
      SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      X←⊂[2]?2000 20⍴2 ⋄ Y←⊂[2]?1500 20⍴2
      SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      ⍝ Empty and one item
      X←⍬ ⋄ Y←?1000⍴10
      SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      X←,5 ⋄ SAME¨OPS
1 1 1 1 1 1 1 1 1 1
      ⍝ Deal draws the same values with and without room for its table of those drawn
      ∇R←DEAL;⎕RL
[1] ⎕RL←7 ⋄ R←1000?1E9
[2] ∇
      SAME 'DEAL'
1
      

CLEAR WS
      ⍝ A scan of an associative function over nested items gives, item by item,
      ⍝ the reduction of the items up to it
      V←(1 2)(3 4)(5 6)(¯7 8)
      +\V
1 2  4 6  9 12  2 20
      (+\V)≡⊃¨+/¨(⍳⍴V)↑¨⊂V
1
      (×\V)≡⊃¨×/¨(⍳⍴V)↑¨⊂V
1
      (⌈\V)≡⊃¨⌈/¨(⍳⍴V)↑¨⊂V
1
      (⌊\V)≡⊃¨⌊/¨(⍳⍴V)↑¨⊂V
1
      W←1 (2 3) 4 ((5 6)(7 8)) 0.5
      (+\W)≡⊃¨+/¨(⍳⍴W)↑¨⊂W
1
      (×\W)≡⊃¨×/¨(⍳⍴W)↑¨⊂W
1
      B←(1 0 1)(1 1 0)(0 1 1)
      (∧\B)≡⊃¨∧/¨(⍳⍴B)↑¨⊂B
1
      (∨\B)≡⊃¨∨/¨(⍳⍴B)↑¨⊂B
1
      (-\W)≡⊃¨-/¨(⍳⍴W)↑¨⊂W
1
      ⍝ along either axis of a matrix, and the edges
      M←2 3⍴(1 2)(3 4)(5 6)(7 8)(9 10)(11 12)
      +\M
1 2  4 6    9 12
7 8  16 18  27 30
      +⍀M
1 2   3 4    5 6
8 10  12 14  16 18
      +\,⊂1 2
1 2
      ⍴+\0⍴⊂1 2
0
      +\(1 2)(3 4 5)
LENGTH ERROR
|      +\(1 2)(3 4 5)
|       ^
      ⍝ a sum that leaves integers keeps its items, as the simple scan does
      +\(1 (2*62))(1 (2*62))
1 4611686018427387904  2 9.223372037E18
      

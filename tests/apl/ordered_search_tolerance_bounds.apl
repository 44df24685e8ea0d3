CLEAR WS
      ⍝ Under a ⎕CT near 1 the straight test's rounding moves the bounds of
      ⍝ equality far more than the doubles' own rounding: numbers near either
      ⍝ bound are left to that test, integers beyond the doubles' exact ones too
      ∇R←X SAME Y
[1] R←((X⍳Y)≡(⊂X)⍳¨⊂¨Y),((Y∊X)≡(⊂¨Y)∊¨⊂X),((Y~X)≡(~(⊂¨Y)∊¨⊂X)/Y),(Y∩X)≡((⊂¨Y)∊¨⊂X)/Y
[2] ∇
      ⎕CT←1-2*¯40
      A←9007199254740992+(⍳40)-20
      B←(A×(1-⎕CT)×1+2*¯52),A×(÷1-⎕CT)×1-2*¯52
      (A SAME B),(B SAME A)
1 1 1 1 1 1 1 1
      F←1E15+(⍳40)÷8
      G←(F×(1-⎕CT)×1+(⍳40)×2*¯52),F×(÷1-⎕CT)×1-(⍳40)×2*¯52
      (F SAME G),(G SAME F)
1 1 1 1 1 1 1 1
      X←A,B,F,G
      (∪X)≡((⍳⍴X)=(⊂X)⍳¨X)/X
1
      ⎕CT←1-2*¯52
      (A SAME B),(B SAME A),((-F) SAME -G),((-G) SAME -F)
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      

CLEAR WS
      ⍝ Searches of integer and Boolean vectors of 1 to 17 elements against pairwise definitions by ≡
      ∇R←A CHK B
[1] R←((A⍳B)≡⎕IO++⌿∧⍀~A∘.≡B),((B∊A)≡∨/B∘.≡A),((∪A)≡(~∨/(A∘.≡A)∧(⍳⍴A)∘.>⍳⍴A)/A)
[2] R←R,((A~B)≡(~∨/A∘.≡B)/A),((A∩B)≡(∨/A∘.≡B)/A)
[3] ∇
      ∇R←INT B
[1] R←(0 1 2)[⎕IO+B]
[2] ∇
      ⍝ Rows at the lengths where the packing changes, with a number at the edges of 8, 16 and 32 bits at either end
      E←0 1 ¯1 127 128 ¯128 ¯129 32767 32768 ¯32768 ¯32769 2147483647 2147483648 ¯2147483648 ¯2147483649
      R←(,¨E),((⊂,1),¨E),((⊂1 0),¨E),((⊂1 2 3),¨E),((⊂0 1 0 1),¨E),((⊂7⍴1 0),¨E),((⊂8⍴0 1),¨E)
      R←R,((⊂15⍴1),¨E),((⊂16⍴1),¨E),(E,¨⊂1 0),(E,¨⊂15⍴0),(E,¨⊂7⍴0)
      ⍝ Booleans and integers of 0 and 1, items differing only in shape, floats equal to rows within ⎕CT
      B←(1 0 1=1)(0 0 0=1)(16⍴1 0=1)(17⍴1 0=1)(9⍴1 1 0=1)(8⍴0 1=1)(1 1=1)(,1=1)(1=1)
      Bi←INT¨B
      ⎕DR¨B[1 9],Bi[1 9]
1 1 2 2
      S←(1 3⍴1 2 3)(3 1⍴1 2 3)(1 2 3)(1 1⍴5)(5)(,5)(2 8⍴⍳16)(16⍴⍳16)(1 16⍴1 0=1)
      F←(1 2 3+1E¯15)(0 0,2147483647+0.0)(1 0 1+0.0)(,128.0)(127 0 0+1E¯13)(16⍴1+1E¯15)
      ⍴P←R,B,Bi,S,F
213
      A←P[1+(⍴P)|7×⍳300]
      C←P[1+(⍴P)|11×⍳150]
      (A CHK C),C CHK A
1 1 1 1 1 1 1 1 1 1
      ⍝ Batches led by Booleans, integers of 0 and 1 and rows, and each kind alone
      (B,Bi,R) CHK (Bi,B,S)
1 1 1 1 1
      (Bi,B,R,F) CHK (R,F)
1 1 1 1 1
      ((32⍴B),R) CHK (32⍴Bi),S
1 1 1 1 1
      ⎕IO←0
      (A CHK C),C CHK A
1 1 1 1 1 1 1 1 1 1
      ⎕IO←1
      ⍝ Floats equal to rows within ⎕CT, and under ⎕CT 0
      F∊R,B,Bi,S
1 0 1 1 0 1
      (R,B,Bi,S)⍳F
201 208 32 5 208 107
      ⎕CT←0
      F∊R,B,Bi,S
0 0 1 1 0 0
      (A CHK C),C CHK A
1 1 1 1 1 1 1 1 1 1
      )OFF

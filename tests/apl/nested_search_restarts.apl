CLEAR WS
      ⍝ Nested searches that start hashing numbers by value and meet a float part way: on either side, at any depth
      ∇R←A IX B
[1] R←⎕IO++⌿∧⍀~A∘.≡B
[2] ∇
      ∇R←A MEM B
[1] R←∨/A∘.≡B
[2] ∇
      ∇R←UNQ V
[1] R←(~∨/(V∘.≡V)∧(⍳⍴V)∘.>⍳⍴V)/V
[2] ∇
      ∇R←A WO B
[1] R←(~∨/A∘.≡B)/A
[2] ∇
      ∇R←A INT B
[1] R←(∨/A∘.≡B)/A
[2] ∇
      ∇R←A CHK B
[1] R←((A⍳B)≡A IX B),((B∊A)≡B MEM A),((∪A)≡UNQ A),((∪B)≡UNQ B),((A~B)≡A WO B),((A∩B)≡A INT B),((B~A)≡B WO A),(A∪B)≡A,B WO A
[2] ∇
      A←(⍳300),¨1
      B←((⍳299),¨1),⊂5,1+1E¯15
      A⍳B[299 300]
299 5
      A CHK B
1 1 1 1 1 1 1 1
      B CHK A
1 1 1 1 1 1 1 1
      (A,B) CHK A
1 1 1 1 1 1 1 1
      C←((⍳250),¨⊂⊂1 'x'),⊂7 (⊂(1+1E¯14) 'x')
      D←(⍳250),¨⊂⊂1 'x'
      C⍳D[6 7 8]
6 7 8
      D⍳C[251]
251
      C CHK D
1 1 1 1 1 1 1 1
      D CHK C
1 1 1 1 1 1 1 1
      ⎕IO←0
      A CHK B
1 1 1 1 1 1 1 1
      D CHK C
1 1 1 1 1 1 1 1
      ⎕IO←1
      ⎕CT←0
      A⍳B[299 300]
299 301
      A CHK B
1 1 1 1 1 1 1 1
      ⎕CT←1E¯14
      ⍝ Empty floats hold no number to hash; Boolean and integer items alike
      E←(⍳200),⊂¨⍬ (0⍴1.5) (1 0⍴1.5) (1 0⍴0) '' (0⍴⊂'') (1 0 1) (1 0 1+0) (⊂1 0 1)
      (⌽E)⍳E[200+⍳9]
8 8 6 6 5 4 2 2 1
      E CHK ⌽E
1 1 1 1 1 1 1 1
      ⍝ Characters and shapes: differences in the last character of a word, shapes of one count
      W←'abcdefg' 'abcdefgh' 'abcdefgi' 'abcdefghi' 'abcdefghj' (16⍴'ab') ((15⍴'ab'),'c') (17⍴'ab') ((16⍴'ab'),'c')
      W←W,(2 3⍴'abcdef')(3 2⍴'abcdef')(,'abcdef')(1 6⍴'abcdef')(2 3⍴'abcdeg')(2 3⍴⍳6)(3 2⍴⍳6)(⍳6)(1 6⍴⍳6)(6 1⍴⍳6)
      W←(⍕¨⍳150),W
      (⌽W)⍳W[150+⍳19]
19 18 17 16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1
      W CHK ⌽W
1 1 1 1 1 1 1 1
      ⍝ Large tables, with and without a float arriving last
      F←⍕¨⍳70000
      (F⍳⌽F)≡⌽⍳70000
1
      ⍴∪F,⌽F
70000
      +/(F,⊂'x')∊F[⍳10]
10
      G←(⊂¨⍳70000),⊂⊂1.5
      (G⍳⌽G)≡⌽⍳70001
1
      H←⊂¨(⍳70000)÷7
      (H⍳⊂¨((⍳70000)÷7)×1+1E¯15)≡⍳70000
1
      ⍴∪H,H
70000
      

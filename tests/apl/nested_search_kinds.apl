CLEAR WS
      ⍝ Searches whose batches of items start with each kind a kernel packs in line, against pairwise definitions by ≡
      ∇R←A CHK B
[1] R←((A⍳B)≡⎕IO++⌿∧⍀~A∘.≡B),((B∊A)≡∨/B∘.≡A),((∪A)≡(~∨/(A∘.≡A)∧(⍳⍴A)∘.>⍳⍴A)/A)
[2] R←R,((A~B)≡(~∨/A∘.≡B)/A),((A∩B)≡(∨/A∘.≡B)/A)
[3] ∇
      ⍝ Runs of items of kind K around P, so that batches of 32 start with K and meet the items of P
      ∇R←K ALL P;A;B
[1] A←(40⍴K),P,40⍴K
[2] B←P,Q,(31⍴K),P,Q
[3] R←(A CHK B),(A CHK A),B CHK A
[4] ∇
      ⍝ Vectors of characters and integers at the lengths and sizes where their packing changes, scalars
      CV←(,'a') 'abcdefg' 'abcdefgh' 'abc' 'abcdefghi' '0123456789abcdef'
      CS←'a' 'b' ' ',⎕AV[1]
      IS←0 1 ¯1 2147483647 ¯2147483648 97 2147483648 ¯2147483649
      IV←(,1) (1 2) (1 2 3) (2147483647 ¯2147483648) (1 0=1 1) (97 98) (2147483648 0) (0 ¯2147483649)
      ⍝ Sought items that do not pack: empty of each prototype, too long, matrices of the same data, nested to depth 3
      Q←'' '0123456789abcdefg' (1 3⍴'abc') (,⊂'abc') ⍬ (1 3⍴1 2 3) (3⍴1 2 3) (0⍴⊂'') (0⍴⊂⍬) (0 3⍴0) (3 0⍴'') (0 1⍴0)
      Q←Q,(⊂⊂⊂1 2) (⊂⊂⊂'ab') (⊂⊂1 2) (⊂⊂1 2.0) (⊂1 (⊂⊂1 2)) (⊂1 (⊂⊂1 2.0))
      ⍝ Floats, alone and in items, equal to packed items within ⎕CT
      F←(1.0 2) (1 (2+1E¯15)) (2147483648.0 0) (1 2 3.5) (97.0) (1+1E¯15) (⊂0.5 1) (1 (2+1E¯15) 3)
      ⍝ Tables of items that pack in one word, and some in two
      P1←CV[⍳4],CS,IS[⍳6],IV[⍳6]
      P2←CV,CS,IS,IV
      ∧/¨CV CS IS IV ALL¨ ⊂P1
1 1 1 1
      ∧/¨CV CS IS IV ALL¨ ⊂P2
1 1 1 1
      Q←Q,F
      ∧/¨CV CS IS IV ALL¨ ⊂P1
1 1 1 1
      ⎕CT←0
      ∧/¨CV CS IS IV ALL¨ ⊂P2
1 1 1 1
      ⎕IO←0
      ∧/¨CV CS IS IV ALL¨ ⊂P1
1 1 1 1
      )OFF

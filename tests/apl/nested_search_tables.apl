CLEAR WS
      ⍝ Nested searches through item tables against pairwise definitions by ≡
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
      ⍝ Numbers a few representable steps apart across binary boundaries, equal within ⎕CT
      EE←1+2*-27+⍳10
      S←2*¯50
      ⍝ Mixed depth, empties of each kind, characters against numbers, floats equal to integers
      K←(1 2)(1 (2 3))((2 3) 1)(⊂1 2)('ab')(,'a')('a' 1)(2 2⍴1 2 3 4)(0⍴⊂'')(⊂'')('')(⍬)(,0)(,' ')
      K←K,(1.5 2)(1.5 2.5)(1,1+1E¯15)(1 (1+1E¯15))((2 3),⊂'ab')(2 2⍴1 2 3 4.0000000000001)(EE,¨1),((EE-S),¨1),(1,¨EE+S),(1,¨EE)
      K←K,(EE,¨EE),((EE-S),¨EE-S),(EE,¨⊂¨'x',¨EE),((EE-S),¨⊂¨'x',¨EE-S),(1E300 2)(¯1E300 2)(0 1E¯300)(0 ¯1E¯300)
      K←K,(3 (0⍴0))(3 '')(1 0 1)(1 0 1.0)(1 0 (1-1E¯15))((2*60) 1)(((2*60)+1) 1)(⊂⊂⊂⊂'deep')(⊂⊂⊂⊂'deeq')
      A←K[1+(⍴K)|7×⍳300]
      B←(K,(9 9)(9.5 9.5)('zz')(⊂'zz'))[1+((⍴K)+4)|11×⍳150]
      A CHK B
1 1 1 1 1 1 1 1
      B CHK A
1 1 1 1 1 1 1 1
      (A,B) CHK ⌽B
1 1 1 1 1 1 1 1
      ⎕IO←0
      A CHK B
1 1 1 1 1 1 1 1
      ⎕IO←1
      ⎕CT←0
      A CHK B
1 1 1 1 1 1 1 1
      B CHK A
1 1 1 1 1 1 1 1
      ⎕CT←1E¯10
      A CHK B
1 1 1 1 1 1 1 1
      B CHK A
1 1 1 1 1 1 1 1
      ⎕CT←3E¯15
      (A⍳B)[⍳12]
61 18 21 36 39 8 11 26 14 30 91 48
      +/B∊A
145
      ⍴∪A
71
      ⍝ Items with many numbers near boundaries
      C←(EE,¨EE,¨EE),(EE-S),¨(EE-S),¨EE-S
      (C[1+(⍴C)|3×⍳100]) CHK C[1+(⍴C)|7×⍳100]
1 1 1 1 1 1 1 1
      ⍝ Items without floats: integers beyond what doubles hold stay apart
      I←(,¨(×/60⍴2)+⍳100),(,¨1 0 1),,¨'abc'
      ⍴∪I
105
      I CHK ⌽I
1 1 1 1 1 1 1 1
      (I,I) CHK I[100⍴⍳3]
1 1 1 1 1 1 1 1
      ⍝ Prototypes of empty results follow the left argument
      ⍴(⊂'ab')~(100⍴⊂'ab')
0
      (100⍴⊂1 2)∩100⍴⊂'x'

      ⍬⍴0⍴(100⍴⊂1 2)∩100⍴⊂'x'
0 0
      

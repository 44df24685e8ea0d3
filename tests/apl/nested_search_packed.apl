CLEAR WS
      ⍝ Searches of short simple items against pairwise definitions by ≡
      ∇R←A CHK B
[1] R←((A⍳B)≡⎕IO++⌿∧⍀~A∘.≡B),((B∊A)≡∨/B∘.≡A),((∪A)≡(~∨/(A∘.≡A)∧(⍳⍴A)∘.>⍳⍴A)/A)
[2] R←R,((A~B)≡(~∨/A∘.≡B)/A),((A∩B)≡(∨/A∘.≡B)/A)
[3] ∇
      ⍝ Integers just inside and just outside the field each takes for 3 to 4, 5 to 8 and 9 to 16 of them
      I←(0 0,2147483647)(0 0,2147483648)(0 0,¯2147483648)(0 0,¯2147483649)(1 2 3,¯2147483649)(1 2 3,2147483647)
      I←I,(0 0 0 0,32767)(0 0 0 0,32768)(0 0 0 0,¯32768)(0 0 0 0,¯32769)((7⍴0),32768)((7⍴0),¯32768)
      I←I,((8⍴0),127)((8⍴0),128)((8⍴0),¯128)((8⍴0),¯129)((15⍴0),127)((15⍴0),128)(16⍴5)(17⍴5)
      I←I,((2*60) 1)(((2*60)+1) 1)((2*62)(-2*62))(5)(,5)(5 5)(¯5)(,¯5)
      ⍝ Characters up to 16 and beyond, Booleans and integers of 0 and 1, characters with a number's bytes
      C←'0123456789abcdef' '0123456789abcdefg' '01234567' '012345678' 'abcdefghijklmno' 'a' (,'a') 'ab'
      C←C,(16⍴1 0)(17⍴1 0)(1 0 1)((0 1 2)[2 1 2])(1 0)(0 1 2)[2 1] 1 0,⎕AV[98 99](97 98)(⎕AV[98])97
      P←I,C
      A←P[1+(⍴P)|7×⍳300]
      B←P[1+(⍴P)|11×⍳150]
      A CHK B
1 1 1 1 1
      B CHK A
1 1 1 1 1
      ⎕IO←0
      A CHK B
1 1 1 1 1
      ⎕IO←1
      ⍝ Sought items that do not pack: nested, long, empty, matrices, and floats equal to packed items within ⎕CT
      Q←(⊂1 2)(1 (2 3))('')(⍬)(2 2⍴1 2 3 4)(1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18)
      F←(1 (2×1+1E¯15))(0 0,2147483647+0.0)(5.0)(,5+1E¯14)(1 0 1.0)((8⍴0),127.5)
      (A,⌽B) CHK B,Q
1 1 1 1 1
      (A,⌽B) CHK B,F
1 1 1 1 1
      (A,⌽B) CHK F,B
1 1 1 1 1
      ⍝ Entered items that do not pack, first and last
      (A,Q) CHK B
1 1 1 1 1
      (F,A) CHK B,F
1 1 1 1 1
      (A,F) CHK B
1 1 1 1 1
      ⎕CT←0
      (A,F) CHK B,F
1 1 1 1 1
      ⎕CT←1E¯14
      ⍝ Floats equal to packed items within ⎕CT, and not under ⎕CT 0
      6↑(F,B)∊A
0 1 1 1 1 0
      ⎕CT←0
      6↑(F,B)∊A
0 1 1 0 1 0
      ⎕CT←1E¯14
      ⍝ Tables of items that all pack: in one word, or some in two
      N1←(5)(,5)(5 5)(¯5)(,¯5)(2147483647 ¯2147483648)(¯2147483648 0)(0 0 0 0,127)(1 2 3 4 5 6 7 8)(2 2 2 2,¯128)'01234567' 'a' (,'a') (1 0 1)(0 1 2)[2 1]
      N2←(2147483648 0)(0 ¯2147483649)(1 2 3 4 5 6 7 128)(0 0 0 0,¯129)'012345678' ((2*60) 1)(((2*60)+1) 1)(16⍴1 0)((15⍴0),127)
      N2←N2,((2*60) 2)'abcdefghij' 'abcdefghik' (0 0,¯2147483648)(0 0 0 0,¯32768)((8⍴0),¯128)
      ⍝ Items that do not pack: each just past what its length allows
      N3←(0 0,2147483648)(0 0,¯2147483649)(0 0 0 0,32768)((8⍴0),¯129)((8⍴0),128)(17⍴5)'0123456789abcdefg' (17⍴1 0)(2 1⍴1 2)(,⊂,5)
      ⍝ Integers and Booleans of the same values: scalars, pairs, and rows of an integer matrix
      N1←(N1,0 1 2),(1 0=1 1),(⊂1 0=1 1),(⊂1 0 1=1 1 1),(⊂[2]2 3⍴1 0 1 2 2 2),⊂[2]2 2⍴1 0 2 2
      ⍝ Characters and integers of the same bytes
      N1←N1,(⊂⎕AV[98 99]),(⊂97 98),⎕AV[98],97
      A←N1[1+(⍴N1)|7×¯1+⍳300]
      B←N1[1+(⍴N1)|11×¯1+⍳150]
      (A CHK B),B CHK A
1 1 1 1 1 1 1 1 1 1
      ⍝ One-word entries sought by items of two words, and entries that turn out to need two
      A2←(A,N2)[1+(⍴A,N2)|13×¯1+⍳350]
      (A CHK B,N2),(A2 CHK B),B CHK A2
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      ⍝ Sought items that do not pack, and entered ones met last
      (A2 CHK N3,B),((A2,N3) CHK B,N3),(A,N3) CHK B
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      ⍝ Many items of two words alike in their first, entered after one of one word
      T←(⊂'ab'),(⊂'abcdefgh'),¨⍕¨9+⍳200
      (T CHK ⌽T),(T CHK N2,B),(N2,B) CHK T
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      ⎕IO←0
      (A2 CHK N3,B),(A,N3) CHK A2
1 1 1 1 1 1 1 1 1 1
      ⎕IO←1
      ⎕CT←0
      (A2 CHK F,B),(A,F) CHK A2
1 1 1 1 1 1 1 1 1 1
      

CLEAR WS
      ⍝ ,/ and ⍪/ over items catenated at once, each case checked against the pairwise fold of a defined function: match, then the type of the result's item
      ∇R←A CAT B
[1] R←A,B
[2] ∇
      ∇R←CHECK W
[1] R←((,/W)≡CAT/W),((⎕DR⊃,/W)=⎕DR⊃CAT/W),(⍴,/W)≡⍴CAT/W
[2] ∇
      ,/'ab' 'cd' 'ef'
abcdef
      ⍴,/'ab' 'cd' 'ef'

      ,/(1 0)(2 3)(0.5)
1 0 2 3 0.5
      CHECK¨('ab' 'cd' 'ef')((1 0)(2 3)0.5)(1(2 3))((1 2)0)((1 0)(1 1 0))(('')(1 2))((1 2)'')
1 1 1  1 1 1  1 1 1  1 1 1  1 1 1  1 1 1  1 1 1
      CHECK¨(''⍬)(⍬'')((0⍴0.5)(1 0))((1 0)(0⍴0.5))(''(0⍴0.5)'')(⍬(1 0)'')('a' 'bc')('a'(2 3⍴⍳0))
1 1 1  1 1 1  1 1 1  1 1 1  1 1 1  1 1 1  1 1 1  1 1 1
      ⍝ Booleans across word boundaries, integers widened to floats, integers beyond the float mantissa
      B←100⍴(1 0 1)(0 1 1 0 1)(,1)
      CHECK B
1 1 1
      CHECK 50⍴(1 0 1)(7 8)(0.25 ¯0.5)
1 1 1
      CHECK (1 0)(9007199254740993 2)(1.5)
1 1 1
      ⊃,/(1 0)(9007199254740993 2)
1 0 9007199254740993 2
      ⍝ ⍪/ on scalars and vectors is the same catenation
      (⍪/'ab' 'cd' 'ef'),⍪/1(2 3)
abcdef  1 2 3
      ⍝ Characters meeting numbers give a mixed array, as the fold does
      ,/'ab'(1 2)
ab 1 2
      CHECK 'ab'(1 2)
1 1 1
      CHECK 'a' 1 'b'
1 1 1
      ⍝ Matrix and nested items go the general way
      ,/(2 2⍴1)(2 3⍴2)
1 1 2 2 2
1 1 2 2 2
      ,/(2 2⍴1)(1 2)
1 1 1
1 1 2
      (2 2⍴1)⍪(1 2)
1 1
1 1
1 2
      ⍪/(2 2⍴1)(1 2)
1 1
1 1
1 2
      CHECK (⊂1 2)(3 4)
1 1 1
      ,/(⊂1 2)(3 4)
1 2  3 4
      ⍝ One item, no items, a scalar argument
      ,/,⊂1 2 3
1 2 3
      ⍴,/,⊂1 2 3

      ⍴,/0⍴⊂1 2

      ,/0⍴⊂'ab'

      ⍴,/⊂1 2

      ⍝ Rows of a nested matrix along the last axis; the first axis and axis variants
      M←2 3⍴'ab' 'c' '' 'de' 'fgh' 'i'
      ,/M
abc defghi
      ⍴,/M
2
      (,/M)≡CAT/M
1
      (⍪⌿M)≡CAT⌿M
1
      (⍪/M)≡CAT/M
1
      (,/[1]M)≡CAT/[1]M
1
      (,/[2]M)≡CAT/[2]M
1
      ,/2 0⍴⊂1 2

      ⍴,/0 3⍴⊂1 2
0
      ,[1]/'ab' 'cd'
abcd
      ⍝ Index origin 0
      ⎕IO←0
      CHECK¨('ab' 'cd')((1 2)(3 4))
1 1 1  1 1 1
      ⎕IO←1
      ⍝ A longer argument
      CHECK 300⍴⊂1 2 3
1 1 1
      ⍴⊃,/1000⍴⊂'abc'
3000
      ⍝ Along any axis, first and middle ones too, and of simple arguments, whose elements are the items: each against the fold, with the items' types and the shape
      ∇R←DRS W;I
[1] R←⍬
[2] :For I :In ,W
[3] R←R,⎕DR I
[4] :EndFor
[5] ∇
      ∇R←K CHECKAX W;F
[1] F←CAT/[K]W
[2] R←((,/[K]W)≡F),((⍪/[K]W)≡F),((DRS,/[K]W)≡DRS F),(⍴,/[K]W)≡⍴F
[3] ∇
      M←3 4⍴'ab' 'c' '' 'de' 'fgh' 'i'
      (⍳2) CHECKAX¨⊂M
1 1 1 1  1 1 1 1
      ,⌿M
abfgh cide abfgh deci
      (⍳3) CHECKAX¨⊂2 3 4⍴(1 0)(2 3)(,0.5)⍬
1 1 1 1  1 1 1 1  1 1 1 1
      (⍳3) CHECKAX¨⊂2 3 4⍴(1 0)(1 1 0)(,1)⍬
1 1 1 1  1 1 1 1  1 1 1 1
      S←(5 4⍴⍳20)(130 3⍴1 0 1 1)(3 130⍴1 0 0 1 1)(3 4⍴0.5×⍳12)(4 3⍴'abcdefghijkl')
      (1 CHECKAX¨S),[0.5]2 CHECKAX¨S
1 1 1 1  1 1 1 1  1 1 1 1  1 1 1 1  1 1 1 1
1 1 1 1  1 1 1 1  1 1 1 1  1 1 1 1  1 1 1 1
      (⍳3) CHECKAX¨⊂2 3 4⍴⍳24
1 1 1 1  1 1 1 1  1 1 1 1
      1 CHECKAX¨(⍳5)(1 0 1)(2.5 3)'abc'
1 1 1 1  1 1 1 1  1 1 1 1  1 1 1 1
      ,/⍳5
1 2 3 4 5
      ,⌿4 3⍴⍳12
1 4 7 10  2 5 8 11  3 6 9 12
      ⍪⌿2 3⍴'abcdef'
ad be cf
      ⍝ Mixed, matrix and nested items along the first axis go the general way
      ,⌿2 2⍴'ab'(1 2)'c'(3 4)
abc  1 2 3 4
      ⍪⌿2 2⍴(2 2⍴1)(1 2)(1 2)(2 2⍴3)
1 1   1 2
1 1   3 3
1 2   3 3
      1 CHECKAX 2 2⍴(⊂1 2)(3 4)
1 1 1 1
      ⍝ One row along the axis, and index origin 0
      ,⌿1 3⍴⍳3
1 2 3
      ⎕IO←0
      (⍳3) CHECKAX¨⊂2 3 4⍴⍳24
1 1 1 1  1 1 1 1  1 1 1 1
      ⍪⌿2 3⍴⍳6
0 3  1 4  2 5
      ⎕IO←1
      

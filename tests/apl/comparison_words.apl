CLEAR WS
      ⍝ Comparisons are written 64 results to a Boolean word: lengths around whole words
      ⍴(⍳0)<0.5
0
      (⍳1)=1.0
1
      +/(⍳63)≤31.5
31
      ¯2↑(⍳63)≥62.5
0 1
      +/(⍳64)>0.5×⍳64
64
      ¯3↑(⍳65)=65.0
0 0 1
      ¯3↑(⍳65)≠65
1 1 0
      (+/(⍳127)<64.5),¯3↑(⍳127)>125.5
64 0 1 1
      ¯2↑'ab'[1+(⍳65)=65]='b'
0 1
      ⍝ With ⎕CT a power of two, values ⎕CT times the larger magnitude apart are equal, twice that are not
      CT←⎕CT
      ⎕CT←2*¯40
      +/(65⍴1)=65⍴1+⎕CT
65
      +/(65⍴1-⎕CT)=1
65
      +/(65⍴1)=65⍴1+2×⎕CT
0
      (3⍴1)<1+0 1 2×⎕CT
0 0 1
      (3⍴1+0 1 2×⎕CT)≤1
1 1 0
      (3⍴¯1)>¯1-0 1 2×⎕CT
0 0 1
      (3⍴¯1-0 1 2×⎕CT)≥¯1
1 1 0
      (3⍴1E300)=1E300×1+0 1 2×⎕CT
1 1 0
      ⎕CT←CT
      ⍝ Zero is equal only to zero; opposite signs are never equal
      0 0 0=0 1E¯300 ¯1E¯300
1 0 0
      1E¯300 ¯1E¯300=¯1E¯300 1E¯300
0 0
      ⍝ Large magnitudes: a difference beyond the float range is not equal
      1E308 ¯1E308 1E308=1E308 1E308 ¯1E308
1 0 0
      1E308 ¯1E308<¯1E308 1E308
0 1
      (2⍴1E308)=1E308×1+1E¯15 1E¯13
1 0
      ⍝ Integers beyond 2*53 against floats are compared as floats
      9007199254740993 9007199254740992=9007199254740992.5
1 1
      9223372036854775807 ¯9223372036854775807>9.2E18 ¯9.2E18
1 0
      ⍝ ⎕CT 0 makes every comparison exact
      ⎕CT←0
      1 1 1=1+0 1E¯15 1E¯16
1 0 1
      +/(65⍴1)≥65⍴1+1E¯15
0
      9007199254740993 1=9007199254740992.5 1
1 1
      ⎕CT←CT
      ⍝ Boolean arrays not a whole number of words, with scalar extension and axes
      B←67⍴1 0 1 1 0
      (+/B),(+/~B),(≠/B),(=/B),(∧/B),∨/B
40 27 0 0 0 1
      (+/B∧1),(+/0∨B),(+/B⍲B),(+/B⍱0),(+/B<1),(+/1≤B)
40 40 27 27 27 40
      M←3 67⍴B,1 1 0,B
      (+/M),+/~M
40 41 40 27 26 27
      (+/+⌿M),(+/≠⌿M),(+/=⌿M),(+/∧⌿M),+/∨⌿M
121 39 39 26 54
      +/,M∧[2]B
93
      +/,M≠[1]1 0 1
95
      ¯5↑∧⌿M
0 1 0 1 0
      ¯5↑≠⌿M
1 1 0 1 0
      (+/×⌿M),(+/⌈⌿M),(+/⌊⌿M),(+/-⌿M)
26 54 26 39
      (+/×/M),(+/⌈/M),(+/≠/M),(+/=/M)
0 3 1 1
      N←2 3 4100⍴B
      (+/,+⌿N),(+/,≠⌿N),(+/,∧⌿N),(+/,⌈⌿N)
14687 6981 3853 10834
      (+/,+/N),(+/,≠/N),(+/,∨/N)
14687 1 6
      ⍝ Tolerant < ≤ > ≥ against the exact relations and tolerant equality, on pairs a tolerance apart and twice that, of every sign, over more than a word and one pair at a time
      CT←⎕CT ⋄ ⎕CT←2*¯40
      V←1 ¯1 3.5 ¯7.25 1E300 ¯1E300 1E¯300 ¯1E¯300 0
      A←,V∘.×1+(2*¯40)×0 1 2 ¯1 ¯2
      B←(⍴A)⍴V
      A←A,B,0 0,1E¯300 ¯1E¯300 ⋄ B←B,A[⍳⍴B],1E¯300 ¯1E¯300,0 0
      ⎕CT←0 ⋄ LT←A<B ⋄ GT←A>B ⋄ ⎕CT←2*¯40
      ⍴A
94
      ((A<B)≡LT∧~A=B),((A≤B)≡LT∨A=B),((A>B)≡GT∧~A=B),(A≥B)≡GT∨A=B
1 1 1 1
      ((A<¨B)≡A<B),((A≤¨B)≡A≤B),((A>¨B)≡A>B),(A≥¨B)≡A≥B
1 1 1 1
      +/¨(A<B)(A≤B)(A>B)(A≥B)
43 51 43 51
      ⍝ Integers against floats a tolerance apart
      I←3 ¯3 0 1 ¯1 4503599627370496 ¯4503599627370496
      F←I×1+(2*¯40)×1 ¯1 2 ¯2 1 1 ¯2
      (I<F),(I≤F),(I>F),I≥F
0 0 0 0 0 0 1 1 1 1 0 1 1 1 0 0 0 1 0 0 0 1 1 1 1 1 1 0
      (I<¨F),(I≤¨F),(I>¨F),I≥¨F
0 0 0 0 0 0 1 1 1 1 0 1 1 1 0 0 0 1 0 0 0 1 1 1 1 1 1 0
      ⎕CT←CT
      ⍝ Integers against floats by groups of 64: a group with an integer beyond 2*51 is converted one by one, the others as they are read
      I←(64⍴5),(2*51),(63⍴¯5),(-2*51),(¯1+2*51),1-2*51
      F←I+0.5×(⍴I)⍴1 ¯1 ¯1
      ((I<F)≡I<¨F),((F≥I)≡F≥¨I),((I=F)≡I=¨F),(+/I<F),+/I>2.5
1 1 1 43 66
      ((I≤1E15)≡I≤¨1E15),((¯1E15<I)≡¯1E15<¨I),+/I≤1E15
1 1 129
      

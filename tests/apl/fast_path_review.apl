CLEAR WS
      ⍝ Fast paths against the general ones: each result is checked against a form that avoids the fast path
      ⍝ Boolean transposes across 64-bit squares: odd edges, one row, one column
      ⎕IO←1
      B←0≠3|(⍳65×66)×1+⍳65×66
      ∇R←SLOW M;I;J
[1] R←(⌽⍴M)⍴M ⋄ I←0
[2] L1:I←I+1 ⋄ J←0 ⋄ →(I>1↑⍴M)⍴0
[3] L2:J←J+1 ⋄ →(J>¯1↑⍴M)⍴L1 ⋄ R[J;I]←M[I;J] ⋄ →L2
[4] ∇
      (⍉65 64⍴B)≡SLOW 65 64⍴B
1
      (⍉64 65⍴B)≡SLOW 64 65⍴B
1
      (⍉63 129⍴B)≡SLOW 63 129⍴B
1
      (⍉1 130⍴B)≡SLOW 1 130⍴B
1
      (⍉130 1⍴B)≡SLOW 130 1⍴B
1
      (⍉17 33⍴'ABCDEFG')≡SLOW 17 33⍴'ABCDEFG'
1
      (⍉17 33⍴⍳7)≡SLOW 17 33⍴⍳7
1
      (⍉17 33⍴(1 2)'ab' 3.5)≡SLOW 17 33⍴(1 2)'ab' 3.5
1
      X←1 3 2⍉2 65 66⍴B,~B ⋄ (X[1;;]≡SLOW 65 66⍴B),X[2;;]≡SLOW 65 66⍴~B
1 1
      X←2 1 3⍉3 65 66⍴B ⋄ (X[;1;])≡65 66⍴B
1
      ⍴⍉0 64⍴B
64 0
      ⍴⍉64 0⍴B
0 64
      ⍝ Boolean compress and expand: masks of 63, 64, 65 and 129 bits, all zero, all one, one bit at the end
      ∇R←N CHK V
[1] R←(+/((N⍴0)/V)≡0⍴V),(((N⍴1)/V)≡V),(((-N)↑1)/V)≡,V[N]
[2] ∇
      (63 CHK ⍳63)(64 CHK ⍳64)(65 CHK ⍳65)(129 CHK 129⍴'ab')(1 CHK ,5)
1 1 1  1 1 1  1 1 1  1 1 1  1 1 1
      +/(65⍴1 0 0)/⍳65
715
      (+/(129↑1)\,2),⍴(129↑1)\,2
2 129
      ((129⍴0 1)\64⍴7)≡(129⍴0 1)×(129⍴1 0)+129⍴0 7
1
      ⍝ Gathers over a block of indices: the bad index last in a block, and just after it
      V←⍳1000
      +/V[512⍴⍳1000]
131328
      V[(511⍴1),1001]
INDEX ERROR
|      V[(511⍴1),1001]
|      ^
      V[(512⍴1),0]
INDEX ERROR
|      V[(512⍴1),0]
|      ^
      ⎕IO←0
      V[(512⍴0),1000]
INDEX ERROR
|      V[(512⍴0),1000]
|      ^
      ⎕IO←1
      ⍝ Nested searches: tolerant floats, mixed depths, characters against numbers, past the first batches
      A←(1 2)(3 4.0)'ab'(⊂1 2)(1(2 3)) ⋄ B←(1 2.00000000000001)(3 4)'ab'(,⊂1 2)(1(2 3.0))
      A⍳B
6 2 3 6 5
      ⎕CT←0
      A⍳B
6 2 3 6 5
      ⎕CT←1E¯14
      A←(⍳100),¨⊂0.5 ⋄ B←(⌽⍳100)+¨⊂0 0.50000000000001
      +/A⍳B
10100
      ⎕CT←0
      +/A⍳B
10100
      ⎕CT←1E¯14
      ((⍳3)'a' 'b')⍳'a' 97 (⍳3)
2 4 1
      (1(1 1))∊(⊂1 1)(,1)1
1 0
      ⍴∪(200⍴(1 2)(1 2.0)(1 2.000000000000001)'x'(⊂'x'))
2
      (0⍴⊂1 2)⍳(1 2)(⍬)
1 1
      ⍝ Assignment copying a variable's value in place: nested and simple values of one size, shared values
      A←(1 2)'ab' ⋄ B←(3 4)'cd' ⋄ B←A ⋄ A[1]←⊂9 9 ⋄ A B
9 9  ab  1 2  ab
      A←B←5 ⋄ A←A+1 ⋄ A B
6 5
      A←,5 ⋄ B←A ⋄ B[1]←6 ⋄ A B
5  6
      A←1 1⍴5 ⋄ B←1 1⍴7 ⋄ B←A ⋄ B[1;1]←3 ⋄ A B
5   3
      A←9223372036854775807 ⋄ A←A+1 ⋄ A ⋄ ⎕DR A
9.223372037E18
3
      A←0=0 ⋄ B←2 ⋄ B←A ⋄ ⎕DR B
1
      ⍝ The branch idiom inside executed text, in origin 0 localised, and traced
      ∇R←E N;I;L
[1] R←⍬ ⋄ I←0 ⋄ L←2
[2] R←R,I ⋄ I←I+1 ⋄ →(I>5)⍴0
[3] ⍎'→L×⍳I<N'
[4] R←R,99
[5] ∇
      E 3

0 1 2 99
      ∇R←Z N;I;⎕IO
[1] ⎕IO←0 ⋄ R←⍬ ⋄ I←0
[2] TOP:R←R,I ⋄ I←I+1 ⋄ →(I>5)⍴0
[3] →TOP×⍳I<N
[4] R←R,99
[5] ∇
      Z 3
0
      3 ⎕TRACE 'Z'
3
      Z 1
Z[3] →⍳0
0 99
      0 ⎕TRACE 'Z'

      ⍝ Sums and scans whose running sum leaves the integers at a block's edge or in the last element
      I←64⍴1 ⋄ I[64]←9223372036854775807 ⋄ (+/I)(¯2↑+\I)(⎕DR +\I)
9.223372037E18  63 9.223372037E18  3
      I←65⍴1 ⋄ I[33]←9223372036854775807 ⋄ (+/I)(⎕DR +/I)((32↑+\I)≡32↑+\65⍴1)
9.223372037E18 3 1
      I←129⍴¯1 ⋄ I[128]←¯9223372036854775807 ⋄ (+/I)(¯3↑-\I)(⎕DR -\I)
¯9.223372037E18  ¯1 9223372036854775806 9223372036854775805  2
      B←0≠3|⍳67 ⋄ (+/B)((+\B)≡+\1×B)((-\B)≡-\1×B)
45 1 1
      I←100⍴1 ¯1 1 ⋄ I[99]←¯1 ⋄ (×/I)(¯2↑×\I)
1  1 1
      I←65⍴2 ⋄ (×/I)(⎕DR ×/I)(¯1↑×\I)
3.689348815E19 3  3.689348815E19
      

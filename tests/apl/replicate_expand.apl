CLEAR WS
      ⍝ Replicate: each count repeats its slice; compress is the Boolean case
      1 0 1/'abc'
ac
      3/'ab'
aaabbb
      2 3/7
7 7 7 7 7
      ⍝ A negative count puts fills in place of its slice
      2 ¯1 1/1 2 3
1 1 0 3
      ⍝ ... or, when the counts outnumber the slices by the negative ones, beside them
      1 ¯2 1/5 6
5 0 0 6
      ⍝ A single count pairs with every slice: an empty axis stays empty
      ⍴¯3/⍬
0
      ⍴¯3/2 0⍴0
2 0
      ¯1 ¯2/⍬
0 0 0
      0/5

      ⍬/⍬

      ⍝ Along the first axis, or the one in brackets
      1 0 1⌿3 2⍴⍳6
1 2
5 6
      X←3 2⍴⍳6
      1 0 1/[1]X
1 2
5 6
      1 0 1/[1]3 2⍴⍳6
1 2
5 6
      1 0 1/2 3⍴⍳6
1 3
4 6
      2/2 2⍴'ab'
aabb
aabb
      ⍝ Nested slices are copied; a fill is the prototype of the item it replaces
      2 0 1/(1 2)(3 4)(5 6)
1 2  1 2  5 6
      ¯1 1/(1 2)'ab'
0 0  ab
      0 1/1 'a'
a
      ⍝ A derived function of an array and a slash is replicate
      (1 0 1/)'abc'
ac
      ⍝ Errors
      1 1 0 1/1 2 3
LENGTH ERROR
|      1 1 0 1/1 2 3
|             ^
      1 0 1/''
LENGTH ERROR
|      1 0 1/''
|           ^
      (2 2⍴1)/1 2
RANK ERROR
|      (2 2⍴1)/1 2
|             ^
      1.5/3
DOMAIN ERROR
|      1.5/3
|         ^
      'a'/1
DOMAIN ERROR
|      'a'/1
|         ^
      1 0 1/[3]X
AXIS ERROR
|      1 0 1/[3]X
|           ^
      ⍝ Expand: a positive count takes the next slice, a zero or negative count inserts fills
      1 0 1\'ab'
a b
      1 ¯2 1\1 2
1 0 0 2
      0\⍬
0
      ⍬\⍬

      2 0\5
5 5 0
      1 0 1⍀2 2⍴⍳4
1 2
0 0
3 4
      1 0 1\(1 2)(3 4)
1 2  0 0  3 4
      1 ¯1 1\(1 2)(3 4)
1 2  0 0  3 4
      1 1\1 2 3
LENGTH ERROR
|      1 1\1 2 3
|         ^
      ⍝ long masks: runs of ones, dense and sparse words, a partial last word
      M←(1000⍴1 1 0 1 1 1 0 1)∨(⍳1000)∊(⍳64),500+⍳70 ⋄ M[900+⍳30]←0 ⋄ V←⍳1000
      ((M/V)≡(M×V)~0),((M/V+0.5)≡((M×V)~0)+0.5),(M/1000⍴⎕A)≡(1000⍴⎕A)[(M×V)~0]
1 1 1
      S←1000⍴0 ⋄ S[3 70 999]←1 ⋄ (S/V),+/M
3 70 999 760
      B←100⍴1 0 1 1 ⋄ X←3 100⍴⍳300 ⋄ (B/X)≡X[;(B×⍳100)~0]
1
      ⍝ Compress by masks that span several words: dense, full, sparse and partial words,
      ⍝ each checked against indexing by the selected positions
      D←100⍴1 1 0 1 0 1 1 1 1 0 0 ⋄ F←200⍴1 ⋄ S←200⍴1,19⍴0 ⋄ T←130⍴1 1 1 0
      I←⍳200 ⋄ C←200⍴'abcdefg' ⋄ R←÷⍳200 ⋄ B←200⍴1 0 0 1 1 ⋄ N←⍳¨200⍴⍳5
      J←(D×⍳100)~0 ⋄ K←(S×⍳200)~0 ⋄ L←(T×⍳130)~0
      ((D/100↑I)≡I[J]),((F/I)≡I),((S/I)≡I[K]),((T/130↑I)≡I[L])
1 1 1 1
      ((D/100↑C)≡C[J]),((S/C)≡C[K]),((T/130↑R)≡R[L]),((D/100↑B)≡B[J]),((T/130↑N)≡N[L])
1 1 1 1 1
      ⍝ ... along the last axis of rows that are not whole words, and along the first
      M←70⍴1 1 0 ⋄ X←3 70⍴⍳210
      ((M/X)≡X[;(M×⍳70)~0]),((M⌿⍉X)≡(⍉X)[(M×⍳70)~0;]),((M/3 70⍴B)≡(3 70⍴B)[;(M×⍳70)~0])
1 1 1
      ⍝ Boolean compress of Booleans, a mask word at a time: against indexing, over lengths and row starts at word edges, masks of runs, singles and the last bit
      ∇Z←M BCV X
[1] Z←(M/X)≡X[M/⍳⍴X]
[2] ∇
      ∇Z←M BCM X
[1] Z←(M/X)≡X[;M/⍳¯1↑⍴X]
[2] ∇
      ∇Z←BCN N;M;X
[1] M←1=?N⍴2 ⋄ X←1=?N⍴2
[2] Z←(M BCV X),(1 BCV X),(0 BCV X),((N↑1)BCV X),((-N)↑1)BCV X
[3] ∇
      ∇Z←BCR R;M;X
[1] M←1=?(¯1↑R)⍴2 ⋄ X←1=?R⍴2
[2] Z←(M BCM X),((1⌽M)BCM X),(~M)BCM X
[3] ∇
      ⎕RL←16807 ⋄ ∧/∊BCN¨1 2 63 64 65 127 128 129 1000
1
      ∧/∊BCR¨(3 1)(2 63)(5 64)(3 65)(7 67)(2 200)(9 1)
1
      M←(64⍴1),(63⍴0),1 0 1,60⍴1 0 0 ⋄ X←1=?(⍴M)⍴2 ⋄ (M BCV X),(⎕DR M/X),+/M/X=X
1 1 86
      (1 0 1/1 0 1),(⍴0/1=1),⍴(0⍴0)/0⍴1=1
1 1 0 0
      1 0 1⌿3 1⍴1 1 0
1
0
      ⍝ Rows of Boolean matrices kept or repeated by ⌿ move a word at a time: against indexing, rows of lengths around the word, the last row kept
      ∇Z←BCF R;K;X;C
[1] X←1=?R⍴2 ⋄ K←1=?(1↑R)⍴2 ⋄ C←?(1↑R)⍴3
[2] Z←((K⌿X)≡X[K/⍳1↑R;]),((C⌿X)≡X[C/⍳1↑R;]),((⌽K)⌿X)≡X[(⌽K)/⍳1↑R;]
[3] ∇
      ⎕RL←16807 ⋄ ∧/∊BCF¨(5 1)(9 7)(4 63)(6 64)(5 65)(7 127)(3 128)(8 129)(40 1000)
1
      (,0 1⌿2 3⍴1 0 1 0 1 1),(,0 3⌿2 2⍴1 0 0 1),⍴1 0 0⌿3 0⍴1=1
0 1 1 0 1 0 1 0 1 1 0
      ⍝ Expand by a Boolean vector, 64 counts at a time: against indexed assignment into fills, for Booleans, integers, floats and characters, over lengths at word edges and rows
      ∇Z←E BXR X;R
[1] R←(⍴E)⍴0↑X ⋄ R[E/⍳⍴E]←X ⋄ Z←(E\X)≡R
[2] ∇
      ∇Z←BXS N;E;K
[1] E←1=?N⍴2 ⋄ K←+/E
[2] Z←(E BXR 1=?K⍴2),(E BXR ?K⍴1000),(E BXR 0.5×?K⍴1000),(E BXR 'ABCDEFG'[?K⍴7]),((~E)BXR 1=?(N-K)⍴2),(1=⎕DR E\1=K⍴1)
[3] ∇
      ⎕RL←16807 ⋄ ∧/∊BXS¨2 63 64 65 127 128 129 1000
1
      E←1=?70⍴2 ⋄ M←1=?(3,+/E)⍴2 ⋄ N←?(3,+/E)⍴9 ⋄ ((E\M)≡2=E\2×M),((E\N)≡3 70⍴,(E\N[1;]),(E\N[2;]),E\N[3;]),⍴(70⍴1=0)\3 0⍴0
1 1 3 70
      (1 0 1\1 0),(0 1 1 0\'AB'),(0 0\⍳0),1 0 1\5
1 0 0  AB  0 0 5 0 5
      1 0 1\1 2 3
LENGTH ERROR
|      1 0 1\1 2 3
|           ^
      ⍝ Replicate by one positive count: against a vector of that count, for integers, floats and characters, vectors and rows, and counts 1 to 5, 0, a negative one and a float
      ∇Z←K BRS X
[1] Z←(K/X)≡((¯1↑⍴X)⍴K)/X
[2] ∇
      ∇Z←BRT X
[1] Z←(1 BRS X),(2 BRS X),(3 BRS X),(4 BRS X),(5 BRS X),(0 BRS X),(¯2 BRS X),(2.0 BRS X)
[2] ∇
      ⎕RL←16807 ⋄ ∧/∊BRT¨(?65⍴1000)(0.5×?7 65⍴1000)('ABCDEFG'[?3 9⍴7])(?1⍴9)(1=?130⍴2)
1
      (2/1 2 3),3/1.5 ¯2
1 1 2 2 3 3 1.5 1.5 1.5 ¯2 ¯2 ¯2
      M←2 2⍴1.5 2 3 4 ⋄ 2/M
1.5 1.5 2 2
3   3   4 4
      3/'AB'
AAABBB
      2 3/'AB'
AABBB
      ⍝ Replicate of Booleans by one count spreads each bit a byte or a run at a time: against the same on 0 and 2 with the result's type, for lengths at word edges, rows not starting on a word, and counts 1 to 9, 16 and 63 to 130
      ∇Z←K BRB X
[1] Z←((K/X)≡2=K/2×X),1=⎕DR K/X
[2] ∇
      ∇Z←BRC X
[1] Z←∊1 2 3 4 5 6 7 8 9 16 63 64 65 130 BRB¨⊂X
[2] ∇
      ⎕RL←16807 ⋄ ∧/∊BRC¨(1=?1⍴2)(1=?7⍴2)(1=?63⍴2)(1=?64⍴2)(1=?65⍴2)(1=?129⍴2)(1=?1000⍴2)(1=?3 65⍴2)(1=?2 64⍴2)(1=?2 3 13⍴2)
1
      X←10000⍴1=1 ⋄ X←⎕EX 'X' ⋄ (+/3/5⍴1=1),(+/,70/2 3⍴1=1),(+/9/¯1↓64⍴1=1),(3/1=1),⍴¨(5/0⍴1=1)(5/0 3⍴1=1)(0/3⍴1=1)
15 420 567 1 1 1  0  0 15  0
      ¯2/1 0 1
0 0 0 0 0 0
      ⍝ Replicate of Booleans by a count for each bit writes each count's copies as a run: against the same on 0 and 2, with negative, zero and large counts, rows at word edges
      ∇Z←BRK X;K
[1] K←(¯1↑⍴X)⍴¯3 2 0 1 70 ¯1 5 ⋄ Z←((K/X)≡2=K/2×X),((|K)/X)≡2=(|K)/2×X
[2] ∇
      ⎕RL←16807 ⋄ ∧/∊BRK¨(1=?2⍴2)(1=?63⍴2)(1=?64⍴2)(1=?3 65⍴2)(1=?2 130⍴2)(1=?2 3 13⍴2)
1
      X←10000⍴1=1 ⋄ X←⎕EX 'X' ⋄ (+/3 0 ¯2 1/1 1 1 1=1),(1 0 2/1 0 1=1),⍴(2 3/0 2⍴1=1)
4 1 1 1 0 5
      ⍝ ... and with counts 0 to 7 makes eight bits' copies in one word: against the same on 0 and 2 and against each bit reshaped, for lengths at word edges, rows not starting on a word, all counts 0 or 7, and one count of 8 or ¯1 among them
      ∇Z←BRL X;K;N
[1] N←¯1↑⍴X ⋄ K←¯1+?N⍴8 ⋄ Z←((K/X)≡2=K/2×X),1=⎕DR K/X
[2] Z←Z,((N⍴0)/X)≡2=(N⍴0)/2×X ⋄ Z←Z,((N⍴7)/X)≡2=(N⍴7)/2×X
[3] K[N⌊70]←8 ⋄ Z←Z,(K/X)≡2=K/2×X ⋄ K[N⌊70]←¯1 ⋄ Z←Z,(K/X)≡2=K/2×X
[4] ∇
      ⎕RL←16807 ⋄ ∧/∊BRL¨(1=?63⍴2)(1=?64⍴2)(1=?65⍴2)(1=?128⍴2)(1=?129⍴2)(1=?1000⍴2)(1=?3 65⍴2)(1=?2 130⍴2)(1=?5 64⍴2)(1=?2 3 100⍴2)
1
      ⎕RL←16807 ⋄ K←¯1+?1000⍴8 ⋄ X←1=?1000⍴2 ⋄ ((K/X)≡∊K⍴¨X),(+/K)=⍴K/X
1 1
      24↑(64⍴1 2 0 3)/64⍴1 0 1
1 0 0 1 1 1 0 1 1 0 0 0 1 1 1 1 1 1 1 0 0 1 1 1
      (⍴(64⍴0)/64⍴1=1),(+/(64⍴7)/64⍴1=1),+/(65⍴7)/65⍴1=1
0 448 455
      

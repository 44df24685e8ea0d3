CLEAR WS
      ⍝ A selection has the indexed array's type; its shape joins the index shapes.
      'ABC'[2]
B
      1 2 3[2]
RANK ERROR
|      1 2 3[2]
|           ^
      V←10 20 30
      V[3 1 1]
30 10 10
      V[2 2⍴3 2 1 1]
30 20
10 10
      V[2.0]
20
      V[2.5]
DOMAIN ERROR
|      V[2.5]
|      ^
      V[0]
INDEX ERROR
|      V[0]
|      ^
      V[4]
INDEX ERROR
|      V[4]
|      ^
      V[¯1]
INDEX ERROR
|      V[¯1]
|      ^
      V[]
10 20 30
      V['']

      ⍴V['']
0
      M←2 3⍴⍳6
      M[2;3]
6
      M[;2]
2 5
      M[2;]
4 5 6
      M[;]
1 2 3
4 5 6
      M[2 1;3 1]
6 4
3 1
      ⍴M[2 2⍴1;2 3⍴1]
2 2 2 3
      M[1;4]
INDEX ERROR
|      M[1;4]
|      ^
      M[1]
RANK ERROR
|      M[1]
|      ^
      M[1;1;1]
RANK ERROR
|      M[1;1;1]
|      ^
      E←0 3⍴0
      E[1;1]
INDEX ERROR
|      E[1;1]
|      ^
      ⍴E[⍬;1]
0
      ⍝ A Boolean index holding 0 selects only with ⎕IO 0.
      V[1 0 1=1]
INDEX ERROR
|      V[1 0 1=1]
|      ^
      ⎕IO←0
      V[1 0 1=1]
20 10 20
      V[0]
10
      ⎕IO←1
      ⍝ Simple scalar items of one kind gather into a simple array.
      X←1 'a' 2.5
      X[1 3]
1 2.5
      X[1 2]
1 a
      Y←(1 2)(3 4 5)
      Y[2]
3 4 5
      Y[2 1]
3 4 5  1 2
      ⍝ Dyadic squad.
      2 3⌷M
6
      (2 3⌷M)≡M[2;3]
1
      ⍬⌷5
5
      (⊂2 3)⌷V
20 30
      1⌷[2]M
1 4
      (⊂2 1)⌷[2]M
2 1
5 4
      2 1⌷[1 2]M
4
      1 2⌷[2 1]M
4
      'a'⌷V
DOMAIN ERROR
|      'a'⌷V
|         ^
      (2 2⍴1)⌷M
RANK ERROR
|      (2 2⍴1)⌷M
|             ^
      1 2 3⌷M
RANK ERROR
|      1 2 3⌷M
|           ^
      ⍝ With one axis, a simple left of any other length is that axis's index
      1 2⌷[1]M
1 2 3
4 5 6
      (1 2)(1)⌷[1]M
INDEX ERROR
|      (1 2)(1)⌷[1]M
|              ^
      1⌷[3]M
AXIS ERROR
|      1⌷[3]M
|       ^
      ⍝ Brackets after a function give it an axis.
      +[]1
AXIS ERROR
|      +[]1
|      ^
      +/[0]1 2
AXIS ERROR
|      +/[0]1 2
|      ^
      +/[1;2]1 2
AXIS ERROR
|      +/[1;2]1 2
|      ^
      +/['a']1 2
AXIS ERROR
|      +/['a']1 2
|      ^
      ,[0.5]1 2 3
1 2 3
      ⍴,[1.5]1 2 3
3 1
      ⍝ Boolean rows and runs of consecutive columns picked by indexing move a word at a time: against the same on 0 and 2, rows of lengths around the word, both origins, sums after a freed array of ones, and index errors
      ∇Z←BIX R;M;N;I;J
[1] M←1=?R⍴2 ⋄ N←2×M ⋄ I←?(1↑R)⍴1↑R ⋄ J←⍳(¯1↑R)-1
[2] Z←(M[I;]≡2=N[I;]),(M[;1+J]≡2=N[;1+J]),(M[⎕IO;J]≡2=N[⎕IO;J]),(M[I;J]≡2=N[I;J]),(+/,M[I;])=+/,N[I;]÷2
[3] ∇
      ⎕RL←16807 ⋄ ∧/∊BIX¨(3 1)(5 2)(9 63)(7 64)(5 65)(3 127)(4 129)(3 1000)
1
      ⎕IO←0 ⋄ ∧/∊BIX¨(5 2)(9 63)(5 65)(3 127)
1
      ⎕IO←1
      M←1=?4 5 67⍴2 ⋄ (M[2 3;;]≡2=(2×M)[2 3;;]),(M[;2;3+⍳60]≡2=(2×M)[;2;3+⍳60]),⍴M[⍳0;;]
1 1 0 5 67
      X←10000⍴1=1 ⋄ X←⎕EX 'X' ⋄ M←3 61⍴1 0 0 ⋄ (+/,M[1 3;]),(+/,M[;⍳60]),+/,M[3 2 1;]
41 60 61
      M←3 4⍴1 0 1 ⋄ M[;3 4 5]
INDEX ERROR
|      M←3 4⍴1 0 1 ⋄ M[;3 4 5]
|                    ^
      M[4;]
INDEX ERROR
|      M[4;]
|      ^
      ⍝ Boolean gathers by scattered indices and picks of one column assemble words from bit reads: against the same on 0 and 2, row lengths around the word, first, last and scattered columns, rows of rank 3, both origins, and index errors
      ∇Z←BGX R;M;N;I;J;V;C
[1] M←1=?R⍴2 ⋄ N←2×M ⋄ J←?(2×¯1↑R)⍴¯1↑R ⋄ V←,M ⋄ I←?(3×⍴V)⍴⍴V ⋄ C←¯1+⎕IO+¯1↑R
[2] Z←(M[;J]≡2=N[;J]),(M[;⎕IO]≡2=N[;⎕IO]),(M[;C]≡2=N[;C]),(M[;,C]≡2=N[;,C]),(M[⌽⍳1↑R;J]≡2=N[⌽⍳1↑R;J]),(V[I]≡2=(,N)[I]),1 1≡1=⎕DR¨M[;J]V[I]
[3] ∇
      ⎕RL←16807 ⋄ ∧/∊BGX¨(1 1)(3 1)(70 2)(5 3)(9 63)(130 64)(5 65)(3 127)(4 129)(2 1000)
1
      ⎕IO←0 ⋄ ∧/∊BGX¨(1 1)(70 2)(9 63)(5 65)(3 127)
1
      ⎕IO←1
      M←1=?4 5 67⍴2 ⋄ (M[;;3]≡2=(2×M)[;;3]),(M[;2;67 1 5]≡2=(2×M)[;2;67 1 5]),(M[2 1;;,5]≡2=(2×M)[2 1;;,5]),⍴M[;;⍳0]
1 1 1 4 5 0
      X←10000⍴1=1 ⋄ X←⎕EX 'X' ⋄ M←3 61⍴1 0 0 ⋄ V←,M ⋄ (+/M[;1]),(+/,M[;61 1 2]),(+/V[⍳183]),(+/V[⌽⍳183]),⍴V[⍳0]
1 3 61 61 0
      V←100⍴1 0 0 ⋄ V[(600⍴50),101]
INDEX ERROR
|      V←100⍴1 0 0 ⋄ V[(600⍴50),101]
|                    ^
      M←3 4⍴1 0 1 ⋄ M[;3 0 1]
INDEX ERROR
|      M←3 4⍴1 0 1 ⋄ M[;3 0 1]
|                    ^
      M[1.5;3 9]
DOMAIN ERROR
|      M[1.5;3 9]
|      ^
      M[;5]
INDEX ERROR
|      M[;5]
|      ^
      

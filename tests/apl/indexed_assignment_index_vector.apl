CLEAR WS
      ⍝ An index out of range anywhere leaves the target as it was: in the first block, at its last element, just past it, in the last block
      V←1000⍴0
      I←⍳1000
      I[512]←0
      V[I]←1
INDEX ERROR
|      V[I]←1
|      ^
      +/V
0
      I[512]←512 ⋄ I[513]←1001
      V[I]←⍳1000
INDEX ERROR
|      V[I]←⍳1000
|      ^
      +/V
0
      I[513]←513 ⋄ I[1000]←¯1
      V[I]←2
INDEX ERROR
|      V[I]←2
|      ^
      +/V
0
      I[1000]←1000
      V[I]←⌽⍳1000
      V[1 512 513 1000]
1000 489 488 1
      ⍝ Repeated indices: the last one wins
      V←5⍴0
      V[3 1 3 3 1]←10 20 30 40 50
      V
50 0 40 0 0
      V←1E4⍴0
      I←?1E4⍴1E4
      V[I]←⍳1E4
      ∧/V[I]≥⍳1E4
1
      (+/V≠0)=⍴∪I
1
      ⍝ Index origin 0
      ⎕IO←0
      V←5⍴0
      V[0 4 0]←7 8 9
      V
9 0 0 0 8
      V[5]←1
INDEX ERROR
|      V[5]←1
|      ^
      V[¯1]←1
INDEX ERROR
|      V[¯1]←1
|      ^
      V
9 0 0 0 8
      ⎕IO←1
      ⍝ Promotion: integer to float, Boolean to integer, floats that are whole keep integers
      V←5⍴0
      V[2 4]←1.5 2
      V
0 1.5 0 2 0
      B←5⍴1=0
      B[4 2]←2 1
      B
0 1 0 2 0
      B←5⍴1=0
      B[4 2]←1 1.0
      B
0 1 0 1 0
      W←5⍴0
      W[1 5]←3.0 4.0
      W
3 0 0 0 4
      G←3⍴0.5
      G[3 1]←4 5
      G
5 0.5 4
      ⍝ Empty index, scalar value extended, an index matrix, lengths that differ
      V[⍬]←⍬
      V[⍳0]←5
      V
0 1.5 0 2 0
      V[3 1]←9
      V
9 1.5 9 2 0
      V[2 2⍴1 2 3 4]←2 2⍴10 20 30 40
      V
10 20 30 40 0
      V[1 2]←1 2 3
LENGTH ERROR
|      V[1 2]←1 2 3
|      ^
      V[2 2⍴1 2 3 4]←1 2 3 4
LENGTH ERROR
|      V[2 2⍴1 2 3 4]←1 2 3 4
|      ^
      C←'abcde'
      C[5 1 5]←'xyz'
      C
ybcdz
      ⍝ Boolean values into a Boolean target: word edges, repeated indices, a scalar extended, the bits around left alone
      B←130⍴1 0 1
      B[1 64 65 128 129 130 64 64]←1 0 1 0 1 0 1 0
      B[1 63 64 65 66 127 128 129 130]
1 1 0 1 1 1 0 1 0
      +/B
86
      B[⌽⍳130]←130⍴1 0
      +/B
65
      ⎕IO←0
      B[129 0 129]←0=0
      B[0 1 128 129]
1 1 0 1
      ⎕IO←1
      

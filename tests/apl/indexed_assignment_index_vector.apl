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
      ⍝ The index array is the target itself, the value, a name the value's own expression assigns, a temporary, a function's argument
      V←3 1 2
      V[V]←10 20 30
      V
20 30 10
      I←3 1
      V←⍳3
      V[I]←I
      V
1 2 3
      V[I]←I←1 2
      V,I
1 2 3 1 2
      V[I+1]←I
      V
1 1 2
      V[I]←V
LENGTH ERROR
|      V[I]←V
|      ^
      V[2 3]←V[1 2]
      V
1 1 1
      ∇R←F I;V
[1] V←⍳4
[2] V[I]←0
[3] R←V
[4] ∇
      F 2 4
1 0 3 0
      ⍝ One index array into a target of rank 2, into a function, into a name without value; an index without value, not whole, nested, characters
      M←2 2⍴⍳4
      M[I]←1
RANK ERROR
|      M[I]←1
|      ^
      F[1]←2
SYNTAX ERROR
|      F[1]←2
      U[1]←2
VALUE ERROR
|      U[1]←2
|      ^
      V[Z]←1
VALUE ERROR
|      V[Z]←1
|        ^
      V[1.5]←7
DOMAIN ERROR
|      V[1.5]←7
|      ^
      V[⊂1 2]←7
INDEX ERROR
|      V[⊂1 2]←7
|      ^
      V['a']←7
INDEX ERROR
|      V['a']←7
|      ^
      ⍝ Every index checked, by assignment and by selection: a bad one in the last whole block of 512 or in the tail, 0, a huge one, an empty target
      V←1025⍴0
      I←⍳1025
      I[1024]←1026
      V[I]←1
INDEX ERROR
|      V[I]←1
|      ^
      +/V
0
      V[I]
INDEX ERROR
|      V[I]
|      ^
      I[1024]←1024 ⋄ I[1025]←0
      V[I]←1
INDEX ERROR
|      V[I]←1
|      ^
      V[I]
INDEX ERROR
|      V[I]
|      ^
      I[1025]←4611686018427387904
      V[I]←1
INDEX ERROR
|      V[I]←1
|      ^
      +/V
0
      E←⍬
      E[⍳0]←5
      E[1]←5
INDEX ERROR
|      E[1]←5
|      ^
      E

      ⍝ Values of another type: each pair of numeric types, a scalar extended and a vector, the target kept or widened
      B←130⍴1 0 0 ⋄ B[64 65 130]←0 1 1 ⋄ B[1 66]←1.0 0 ⋄ B[2 129]←0 ⋄ B[3]←1.0 ⋄ B[1 2 3 63 64 65 66 129 130]
1 0 1 0 0 1 0 0 1
      B[64 128]←2 0 ⋄ B[63 64 128]
0 2 0
      B←130⍴1 0 0 ⋄ B[4 64]←0.5 ⋄ B[3 4 64 65]
0 0.5 0.5 0
      N←5⍴7 ⋄ N[5 1]←1 0 ⋄ N[2]←0=0 ⋄ N[4 3]←3.0 ¯2 ⋄ N
0 1 ¯2 3 1
      N[1]←1+1E¯15 ⋄ N ⋄ N[2]←1E20 ⋄ N
1 1 ¯2 3 1
1 1E20 ¯2 3 1
      N←5⍴7 ⋄ N[3 1]←2.25 ⋄ N
2.25 7 2.25 7 7
      F←5⍴0.5 ⋄ F[5 1]←1 0 ⋄ F[2]←0=1 ⋄ F[3 4]←¯3 9007199254740993 ⋄ F
SYNTAX ERROR
|      F←5⍴0.5 ⋄ F[5 1]←1 0 ⋄ F[2]←0=1 ⋄ F[3 4]←¯3 9007199254740993 ⋄ F
|      ^
      F[4]←4 ⋄ F[1 2]←1 ⋄ F
SYNTAX ERROR
|      F[4]←4 ⋄ F[1 2]←1 ⋄ F
      ⎕IO←0 ⋄ F[0 4 0]←2 3 4 ⋄ F ⋄ ⎕IO←1
SYNTAX ERROR
|      ⎕IO←0 ⋄ F[0 4 0]←2 3 4 ⋄ F ⋄ ⎕IO←1
      ⍝ The same with 200 indices, which the store reads from the index's own name: the index is the target, the value, assigned by the value's expression, a function's argument
      V←⌽⍳200
      V[V]←⍳200
      V[1 2 199 200]
INDEX ERROR
|      V[1 2 199 200]
|      ^
      I←⌽⍳200
      V←200⍴0
      V[I]←I
      V[1 2 200]
INDEX ERROR
|      V[1 2 200]
|      ^
      V[I]←I←200⍴3 1
      V[1 2 3],I[1 2]
1 2 3 1 3
      ∇R←F I;V
DEFN ERROR
      V←⍳400
      V[I]←0
      R←+/V
      ∇
DEFN ERROR
      F ⍳200
INDEX ERROR
F[2] V[I]←0
     ^
      ⍝ 200 indices into a matrix, into a name without value; not whole, characters, whole floats, Booleans
      J←⍳200
      M←2 2⍴⍳4
      M[J]←1
RANK ERROR
|      M[J]←1
|      ^
      U[J]←2
VALUE ERROR
|      U[J]←2
|      ^
      J[100]←1.5
      V[J]←7
INDEX ERROR
|      V[J]←7
|      ^
      J←200⍴'a'
      V[J]←7
INDEX ERROR
|      V[J]←7
|      ^
      J←200⍴2.0 1
      V[J]←200⍴5 6
      V[1 2 3]
6 5 3
      J←200⍴1=1
      V[J]←9
      V[1 2 3]
9 5 3
      +/V
17
      

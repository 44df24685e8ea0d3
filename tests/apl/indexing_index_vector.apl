CLEAR WS
      ⍝ A variable indexed by another name of 1 KB or more, whose index the read takes from that name: integers, whole floats, Booleans, the index itself, the array itself, a matrix
      V←10×⍳300
      I←⌽⍳200
      +/V[I]
201000
      (V[I])[1 2 200]
2000 1990 10
      (I[I])[1 2 200]
1 2 200
      J←200⍴2.0 1
      (V[J])[1 2 3],+/V[J]
20 10 20 3000
      B←200⍴1=1
      (V[B])[1 200],+/V[B]
10 10 2000
      W←⍳300
      (W[W])[1 300],+/W[W]
1 300 45150
      Q←20 10⍴⍳200
      ⍴V[Q]
20 10
      (V[Q])[2;3 4]
130 140
      ⍝ Characters, nested items and Booleans as the array; a strand and an expression around the read
      C←300⍴'abc'
      (C[I])[1 2 3]
bac
      N←(⍳300),¨⊂'x'
      (N[I])[1 200]
200 x  1 x
      D←300⍴1 0 0
      +/D[I]
67
      ⍴V[I] W[I]
2
      1+(V[I])[5]
1961
      ⍝ Errors: out of range at either end, not whole, characters, a matrix, a name without value; the workspace is as before
      I[100]←301
      V[I]
INDEX ERROR
|      V[I]
|      ^
      I[100]←0
      V[I]
INDEX ERROR
|      V[I]
|      ^
      I[100]←1.5
      V[I]
DOMAIN ERROR
|      V[I]
|      ^
      I←200⍴'a'
      V[I]
INDEX ERROR
|      V[I]
|      ^
      I←⌽⍳200
      M←20 15⍴V
      M[I]
RANK ERROR
|      M[I]
|      ^
      U[I]
VALUE ERROR
|      U[I]
|      ^
      +/V[I]
201000
      ⍝ Index origin 0, and a function whose local index and array shadow the session's names
      ⎕IO←0
      (V[I-1])[0 199]
2000 10
      K←I+100
      V[K]
INDEX ERROR
|      V[K]
|      ^
      ⎕IO←1
      ∇R←F I;V
[1] V←⌽⍳300
[2] R←(V[I])[1 2 200]
[3] ∇
      F ⍳200
300 299 101
      (V[I])[1 2 200]
2000 1990 10
      ⍝ After an element of the index is changed by an indexed store, and after the index is the target of a store through itself
      I[1]←1 ⋄ (V[I])[1 2]
10 1990
      I[I]←1 ⋄ (V[I])[1 2 200]
10 10 10
      ⍝ A read then a store by the same index in one line
      V[I]←V[I]+1 ⋄ (V[I])[1 2]
11 11
      

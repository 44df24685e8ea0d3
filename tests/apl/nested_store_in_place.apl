CLEAR WS
      ⍝ items of a nested variable replaced by items of the same size stand where the old ones stood
      N←'ab' 'cd' 'ef' ⋄ N[2]←⊂'xy' ⋄ N
ab xy ef
      N[1 3]←'gh' 'ij' ⋄ N
gh xy ij
      ⍝ a copy taken before keeps its value
      K←N ⋄ N[1]←⊂'zz' ⋄ K ⋄ N
gh xy ij
zz xy ij
      ⍝ repeated positions: the last wins
      N[2 2]←'pq' 'rs' ⋄ N
zz rs ij
      ⍝ other sizes, types and nested items take the rebuild
      N[1]←⊂'abc' ⋄ N
abc rs ij
      N[2]←⊂1 2 ⋄ N
abc  1 2  ij
      N[3]←⊂(1 2)(3 4) ⋄ N
abc  1 2  1 2  3 4
      N[3]←⊂5 6 ⋄ N
abc  1 2  5 6
      ⍝ a scalar item among vectors, then every item a scalar again
      S←1 (2 3) 4 ⋄ S[2]←⊂5 6 ⋄ S ⋄ S[2]←5 ⋄ S ⋄ ⍴⍴S[2]
1  5 6  4
1 5 4
0
      ⍝ an error leaves the variable unchanged
      N[4]←⊂'ab'
INDEX ERROR
|      N[4]←⊂'ab'
|      ^
      N[1 2]←'ab' 'cd' 'ef'
LENGTH ERROR
|      N[1 2]←'ab' 'cd' 'ef'
|      ^
      N
abc  1 2  5 6
      ⍝ matrices, ⎕IO 0, empty indices
      M←2 2⍴'ab' 'cd' 'ef' 'gh' ⋄ M[2;1]←⊂'zz' ⋄ M[;2]←'pq' 'rs' ⋄ M
ab pq
zz rs
      ⎕IO←0 ⋄ M[0;0]←⊂'00' ⋄ M ⋄ ⎕IO←1
00 pq
zz rs
      M[⍬;1]←⊂'no' ⋄ M≡2 2⍴'00' 'pq' 'zz' 'rs'
1
      ⍝ numbers replaced by floats and characters of the same size
      F←(1 2)(3 4) ⋄ F[1]←⊂0.5 1.5 ⋄ F[2]←⊂'ab' ⋄ F ⋄ ⎕DR¨F
0.5 1.5  ab
3 4
      ∇R←SWAP N;I
[1] R←N⍴⊂'ab'
[2] :For I :In ⍳N
[3] R[I]←⊂'x',⍕I
[4] :EndFor
[5] ∇
      X←SWAP 9 ⋄ X ⋄ X≡'x',¨⍕¨⍳9
x1 x2 x3 x4 x5 x6 x7 x8 x9
1
      ⍝ selective assignment stores the same way
      (2↑X)←'y1' 'y2' ⋄ 3↑X
y1 y2 x3
      ((⊂2 3)⌷X)←⊂'zz' ⋄ 3↑X
y1 zz zz
      

CLEAR WS
      ⍝ A variable's value copied into an unset name: each name keeps its own copy through later changes of either
      P←5 ⋄ Q←P ⋄ P←P+1 ⋄ Q P
5 6
      ∇R←COPY N;L
[1] R←N
[2] L←R
[3] N←N+1
[4] R←R,N,L
[5] ∇
      COPY 5
5 6 5
      COPY 2.5
2.5 3.5 2.5
      COPY 1 2
1 2 2 3 1 2
      ⍴COPY ⍳100
300
      COPY (1 2)(3 4)
1 2  3 4  2 3  4 5  1 2  3 4
      COPY 'ab'
DOMAIN ERROR
COPY[3] N←N+1
|           ^
      )RESET
      ⍝ In-place changes after the copy reach one name only
      ∇R←CHANGE N;C
[1] C←N
[2] C[1]←0
[3] N←N,9
[4] R←C N
[5] ∇
      CHANGE 1 2 3
0 2 3  1 2 3 9
      ⍴¨CHANGE ⍳1000
1000  1001
      +/¨CHANGE ⍳1000
500499 500509
      ⍝ A name erased and given a copy again
      )ERASE Q
      Q←P ⋄ Q ⋄ ⎕NC 'Q'
6
2
      

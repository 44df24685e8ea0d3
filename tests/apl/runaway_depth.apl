CLEAR WS
      ⍝ A runaway recursion meets WS FULL at a depth set by what each level holds: its frame, its localised names, its values and the copy of the line that made the call; a longer line, control structures and a niladic call change it
      )CLEAR 200K
WS Size = 200KB
CLEAR WS
      ∇R←F N;L
[1] L←10⍴N
[2] R←F N+1
[3] ∇
      F 1
WS FULL
F[2] R←F N+1
|       ^
      ⍴⎕LC
275
      )SIC
      ∇R←G N
[1] →(N>¯1)/L1
[2] L1:R←G N+1 ⍝ a comment that makes this line much longer than the others in the function
[3] ∇
      G 1
WS FULL
G[2] L1:R←G N+1 ⍝ a comment that makes this line much longer than the others in
|      the function
|          ^
      ⍴⎕LC
274
      )SIC
      ∇R←A H N;I
[1] :For I :In ⍳2
[2] R←A H N+1
[3] :EndFor
[4] ∇
      1 H 1
WS FULL
H[2]   R←A H N+1
|           ^
      ⍴⎕LC
256
      ⎕WA
8336
      )SIC
      ⎕WA
164056
      ∇R←K
[1] R←K
[2] ∇
      K
WS FULL
K[1] R←K
|       ^
      ⍴⎕LC
405
      )SIC
      

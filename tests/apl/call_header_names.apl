CLEAR WS
      ⍝ A function fixed anew with other header names localises and binds the new ones
      A←'ga' ⋄ B←'gb' ⋄ X←'gx' ⋄ Y←'gy'
      ⎕FX 'R←F X;A' 'A←10' 'R←X+A'
F
      F 1
11
      ⎕FX 'R←F Y;B' 'B←20' 'R←Y+B+⎕NC ''A'''
F
      F 1
23
      A B X Y
ga gb gx gy
      ⎕FX 'Z←Y F X;A' 'A←X' 'Z←Y,A,⎕NC ''R'''
F
      2 F 3
2 3 0
      ⍝ Callers and callees with different headers, in turn and recursively
      ⎕FX 'R←G N;A;B' 'A←N' 'B←N F N+1' 'R←A,B,⎕NC ''Z'''
G
      G 7
7 7 8 0 0
      ⎕FX 'R←EVEN N' 'R←1' '→(N=0)/0' 'R←ODD N-1'
EVEN
      ⎕FX 'R←ODD M;T' 'R←0' '→(M=0)/0' 'T←EVEN M-1' 'R←T'
ODD
      (EVEN 10),(ODD 7),(EVEN 7),ODD 10
1 1 0 0
      ⎕NC 3 1⍴'NMT'
0 0 0
      ⍝ A suspended function fixed with other header names damages its level; the next call takes the new names
      ⎕FX 'R←H N' 'R←N÷0'
H
      H 1
DOMAIN ERROR
H[1] R←N÷0
|        ^
      ⎕FX 'R←H M;N' 'R←M+1'
SI DAMAGE
H
      )SIS
H[¯1]
*       H 1
      )RESET
      H 1
2
      ⍝ A function that tries to expunge itself keeps running
      ⎕FX 'R←K N' '⎕EX ''K''' 'R←N×2'
K
      K 4
0
8
      ⎕NC 'K'
3
      ⍝ A header name that is the function's own name, or a name the header gives twice: the function still runs, and the names come back
      ⎕FX 'R←F F' 'R←F×2'
F
      F 3
6
      ⎕FX 'F←G X' 'F←X+1'
G
      G 4
5
      ⎕FX 'R←L H R' 'R←L,R'
H
      1 H 2
1 2
      ⎕NC 5 1⍴'FGHRL'
3 3 3 0 0
      )OFF

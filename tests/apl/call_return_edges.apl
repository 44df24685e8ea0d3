CLEAR WS
      ⍝ Deep recursion reaches the limit of uses of a local name; the levels cleared, the global names come back
      )CLEAR 64M
WS Size = 64.0MB
CLEAR WS
      N←'global N' ⋄ R←'global R'
      ⎕FX 'R←D N' 'R←0 ⋄ →(N=0)/0' 'R←1+D N-1+0×N+N+N+N'
D
      D 10
10
      D 70000
SYSTEM LIMIT
      ⍴⎕LC
65528
      )SIC
      N R
global N global R
      D 3
3
      ⍝ Labels counted anew when a function is fixed again with more or none
      ⎕FX 'R←L N' 'A:R←N,A'
L
      L 5
5 1
      ⎕FX 'R←L N' 'A:R←N' 'B:R←R,A,B' 'C:R←R,C'
L
      L 5
5 1 2 3
      ⎕FX 'R←L N' 'R←N'
L
      L 5
5
      ⍝ A recursion that localises ⎕IO, and a call that reads a name its caller localised
      ⎕FX 'R←P N;⎕IO;V' '⎕IO←2|N' 'V←⍳3' '→(N=0)/6' 'R←(P N-1),⊂V' '→0' 'R←⊂V'
P
      P 3
0 1 2  1 2 3  0 1 2  1 2 3
      ⎕IO
1
      ⎕FX 'R←Q N;W' 'W←N' 'R←S N'
Q
      ⎕FX 'R←S N' 'R←W×N'
S
      Q 4
16
      ⍝ An error deep in a recursion is reported on its own line
      ⎕FX 'R←E N' 'R←N' '→(N>0)/4' 'R←1÷N' 'R←E N-1'
E
      E 2
DOMAIN ERROR
E[3] R←1÷N
|        ^
      ⎕LC
3 4 4
      ⍝ A suspended function is not erased; resumed, it stops on its error again
      )ERASE E
NOT ERASED: E
      ⎕NC 'E'
3
      →3
DOMAIN ERROR
E[3] R←1÷N
|        ^
      )SI
E[3] *
E[4]
E[4]
      )SIC
      ⍝ Two functions with labels of their own call each other in turn
      ⎕FX 'R←A1 N' 'L1:R←N,L1' '→(N≤0)/0' 'R←R,B1 N-1'
A1
      ⎕FX 'R←B1 N' 'M1:R←A1 N' 'M2:R←R,M1,M2'
B1
      B1 2
2 1 1 1 0 1 1 2 1 2 1 2
      A1 2
2 1 1 1 0 1 1 2 1 2
      ⍝ A function that tries to expunge or fix itself while it runs
      ⎕FX 'R←X N' 'R←⎕EX ''X''' 'R←R,N'
X
      X 7
0 7
      ⎕FX 'R←Y N' 'R←N' '→(N=0)/0' 'R←R,Y N-1' 'R←R,⎕FX ''R←Y N'' ''R←-N'''
Y
      Y 2
2 1 0 1 1
      ⍝ A niladic function with a result in a recursion of its own
      ⎕FX 'R←Z' 'K←K-1' '→(K<0)/5' 'R←K,Z' '→0' 'R←⍬'
Z
      K←3
      Z
¯1 ¯1 ¯1
      ⍝ A function with a local of the name of the function that calls it
      ⎕FX 'R←F1 N;F2' 'F2←10' 'R←N+F2'
F1
      ⎕FX 'R←F2 N' 'R←F1 N'
F2
      F2 5
15
      F2 6
16
      ⍝ Each header's names come back at the return, whichever of its slots stand empty
      A←'ga' ⋄ B←'gb' ⋄ OP←'gop' ⋄ R←'gr'
      ⎕FX 'R←(OP ADV) B' 'R←OP B'
ADV
      - ADV 3
¯3
      ⎕FX 'R←A DY B' 'R←A-B'
DY
      5 DY 3
2
      ⎕FX 'DO B' 'B←B+1'
DO
      DO 4
      A B OP R
ga gb gop gr
      

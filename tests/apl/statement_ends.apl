CLEAR WS
      ⍝ Statements that end with a name assigned alone, the statements after them on the line, and assignments that do not end theirs: values, traces, stops, executed text and the free workspace
      ⎕FX 'R←G N;Q' 'Q←N ⋄ R←Q ⋄ Q←R' 'R←Q←R ⋄ ⋄ Q←1' '⎕←R←Q+R ⋄ →4' 'R←0' 'R←(Q←R),Q'
G
      G 3
4
0 0
      W←⎕WA
      X←G¨1 2
2
3
      W←⎕WA
      X←G¨1 2
2
3
      W=⎕WA
1
      1 2 3 4 5 ⎕TRACE 'G'
1 2 3 4 5
      G 2
G[1] 2
⋄     2
⋄     2
G[2] 2
⋄     1
3
G[3] 3
⋄     →4
G[4] 0
G[5] 0 0
0 0
      3 ⎕STOP 'G'
3
      G 1
G[1] 1
⋄     1
⋄     1
G[2] 1
⋄     1
G[3]
      →⎕LC
2
G[3] 2
⋄     →4
G[4] 0
G[5] 0 0
0 0
      0 ⎕STOP 'G'

      0 ⎕TRACE 'G'

      ⍎'A←5 ⋄ B←A ⋄ C←B'
      A B C
5 5 5
      ⍎'B←A' ⋄ B
5
      D←⍎'E←A'
      D E
5 5
      ⎕FX 'R←H N' 'R←N ⋄ 1 ⋄ R←R' 'R←N ⋄ ⍝ note' 'R←N ⋄ →(N>0)/0 ⋄ R←-N'
H
      H 1
1
1
      H ¯1
1
1
      ⎕FX 'R←K N' 'R←N ⋄ R←R,N ⋄ R←R'
K
      K¨1 2
1 1  2 2
      
      
      
      

CLEAR WS
      ⍝ A large result takes the block of a large value freed before it: values shared by two names stay apart
      A←1+⍳5000 ⋄ B←A
      A←A+1 ⋄ A←A×2 ⋄ A←A-1
      (+/A),(+/B),A[1 5000],B[1 5000]
25020000 12507500 5 10003 2 5001
      C←A ⋄ A←A-A ⋄ (+/A),(+/C),(+/B)
0 25020000 12507500
      ⍝ Holes of different sizes: the smallest that holds a result is taken, the rest stays free
      X←3000⍴⍳7 ⋄ Y←2000⍴⍳5 ⋄ Z←1000⍴⍳3
      Y←0 ⋄ X←0 ⋄ W←4000⍴⍳11 ⋄ (+/W),(+/Z),⍴W
23986 1999 4000
      S←1500⍴⍳13 ⋄ T←W×2 ⋄ (+/S),(+/T),(+/W),(+/Z)
10480 47972 23986 1999
      ⍝ An integer result that overflows into floats where a hole stood
      P←(2*62)+⍳2000 ⋄ H←P+0 ⋄ H←0 ⋄ Q←P+P
      (⎕DR P),(⎕DR Q),Q[1 2000]=2×P[1 2000]
2 3 1 1
      P≡(2*62)+⍳2000
1
      ⍝ Boolean, float and character results, scans, reductions and compress in the same holes
      F←(⍳3000)÷4 ⋄ F←F+0.5 ⋄ G←F>700 ⋄ F←+\F ⋄ F←⌈\F ⋄ (+/G),F[3000],⍴F
202 1126875 3000
      K←3000⍴'abc' ⋄ K←⌽K ⋄ K←K,K ⋄ (⍴K),(+/K='a'),+/G/⍳⍴G
6000 2000 585699
      M←100 50⍴⍳5000 ⋄ N←+⌿M ⋄ M←⍉M ⋄ M←M+1 ⋄ (⍴M),(+/N),M[1;1],M[50;100]
50 100 12502500 2 5001
      ⍝ Empty and one-element results among large holes
      E←0⍴A ⋄ E←E+1 ⋄ (⍴E),(⍴A+A),(1↑A+1)
0 5000 1
      ⍝ A value held by a suspended function's local name stays as it was
      ∇R←HOLD N;L
[1] L←N⍴⍳9 ⋄ R←+/L
[2] ÷0
[3] R←+/L
[4] ∇
      HOLD 4000
DOMAIN ERROR
HOLD[2] ÷0
|        ^
      L2←L×3 ⋄ L3←L2+1 ⋄ L2←0 ⋄ L4←L3-1 ⋄ (+/L3),(+/L4)
63970 59970
      →3
19990
      ⍝ A saved workspace holds the values made in holes, and loads them back
      )SAVE REUSED
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      )LOAD REUSED
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      (+/A),(+/B),(+/C),(+/W),(+/T),(⍴K),+/L4
0 12507500 25020000 23986 47972 6000 59970
      

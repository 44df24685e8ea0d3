CLEAR WS
      ⍝ Scalars shared by two names: a result never writes over a name's value
      A←5 ⋄ B←A ⋄ C←A+1 ⋄ A B C
5 5 6
      A←A+1 ⋄ A B
6 5
      A←1+A ⋄ A B
7 5
      D←A×A ⋄ A D
7 49
      E←-A ⋄ A E
7 ¯7
      ⍝ Characters and nested scalars with a number take the array road
      'a'+1
DOMAIN ERROR
|      'a'+1
|         ^
      1+'a'
DOMAIN ERROR
|      1+'a'
|       ^
      (⊂1 2)+1
2 3
      1+⊂1 2
2 3
      X←'a' ⋄ Y←1 ⋄ X=Y
0
      Y=X
0
      X≠Y
1
      X=X
1
      'a'='a'
1
      ⍝ Results in selective and indexed assignment, strands and operators
      V←1 2 3 ⋄ V[2]←A+1 ⋄ V
1 8 3
      (1↑V)←A+2 ⋄ V
9 8 3
      W←(A+1) (A+2) ⋄ W
8 9
      +/A B
12
      A+.×B
35
      A∘.+B
12
      ⍝ Identities of reductions over empty windows of nested arguments
      +/0⍴⊂5
0
      0+/1 (2 3) 4
1 1 1 1
      0×/1 (2 3) 4
2 2 2 2
      0⌈/2.5 (2 3)
¯1.797693135E308 ¯1.797693135E308 ¯1.797693135E308
      2+/1 (2 3) 4
3 4  6 7
      +/0⍴⊂,5
0
      +/0⍴⊂1.5
0
      ⍝ Errors and their carets
      A÷0
DOMAIN ERROR
|      A÷0
|       ^
      1 2+1 2 3
LENGTH ERROR
|      1 2+1 2 3
|         ^
      (A+1)÷0
DOMAIN ERROR
|      (A+1)÷0
|           ^
      ⎕FX 'R←ERR X' 'R←X÷0'
ERR
      ERR A
DOMAIN ERROR
ERR[1] R←X÷0
|          ^
      )RESET
      

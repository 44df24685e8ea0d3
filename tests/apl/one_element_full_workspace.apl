CLEAR WS
      ⍝ One-element short roads with the workspace nearly full: the value or WS FULL, never a damaged workspace
      A←5 ⋄ B←1 ⋄ C←0 ⋄ V←,3
      W←(⎕WA-140)⍴' '
      C←V+B
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1  4  3
      W←(⎕WA-140)⍴' '
      C←(1 1⍴A)×V
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1   15   3
      W←(⎕WA-140)⍴' '
      C←|B-A
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1 4  3
      W←(⎕WA-140)⍴' '
      C←~A=B
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1 1  3
      W←(⎕WA-140)⍴' '
      C←A ⋄ C←B
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1 1  3
      W←(⎕WA-140)⍴' '
      C←A<B+V
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1  0  3
      W←(⎕WA-130)⍴' '
      C←V+B
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1  4  3
      W←(⎕WA-130)⍴' '
      C←(1 1⍴A)×V
WS FULL
|      C←(1 1⍴A)×V
|            ^
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1  4  3
      W←(⎕WA-130)⍴' '
      C←|B-A
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1 4  3
      W←(⎕WA-130)⍴' '
      C←~A=B
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1 1  3
      W←(⎕WA-130)⍴' '
      C←A ⋄ C←B
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1 1  3
      W←(⎕WA-130)⍴' '
      C←A<B+V
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1  0  3
      W←(⎕WA-110)⍴' '
      C←V+B
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1  4  3
      W←(⎕WA-110)⍴' '
      C←(1 1⍴A)×V
WS FULL
|      C←(1 1⍴A)×V
|            ^
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1  4  3
      W←(⎕WA-110)⍴' '
      C←|B-A
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1 4  3
      W←(⎕WA-110)⍴' '
      C←~A=B
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1 1  3
      W←(⎕WA-110)⍴' '
      C←A ⋄ C←B
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1 1  3
      W←(⎕WA-110)⍴' '
      C←A<B+V
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1  0  3
      W←(⎕WA-90)⍴' '
      C←V+B
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1  4  3
      W←(⎕WA-90)⍴' '
      C←(1 1⍴A)×V
WS FULL
|      C←(1 1⍴A)×V
|            ^
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1  4  3
      W←(⎕WA-90)⍴' '
      C←|B-A
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1 4  3
      W←(⎕WA-90)⍴' '
      C←~A=B
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1 1  3
      W←(⎕WA-90)⍴' '
      C←A ⋄ C←B
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1 1  3
      W←(⎕WA-90)⍴' '
      C←A<B+V
      )RESET
      ⎕EX 'W'
1
      A B C V
5 1  0  3
      W←(⎕WA-60)⍴' '
WS FULL
|      W←(⎕WA-60)⍴' '
|                ^
      C←V+B
      )RESET
      ⎕EX 'W'
0
      A B C V
5 1  4  3
      W←(⎕WA-60)⍴' '
WS FULL
|      W←(⎕WA-60)⍴' '
|                ^
      C←(1 1⍴A)×V
      )RESET
      ⎕EX 'W'
0
      A B C V
5 1   15   3
      W←(⎕WA-60)⍴' '
WS FULL
|      W←(⎕WA-60)⍴' '
|                ^
      C←|B-A
      )RESET
      ⎕EX 'W'
0
      A B C V
5 1 4  3
      W←(⎕WA-60)⍴' '
WS FULL
|      W←(⎕WA-60)⍴' '
|                ^
      C←~A=B
      )RESET
      ⎕EX 'W'
0
      A B C V
5 1 1  3
      W←(⎕WA-60)⍴' '
WS FULL
|      W←(⎕WA-60)⍴' '
|                ^
      C←A ⋄ C←B
      )RESET
      ⎕EX 'W'
0
      A B C V
5 1 1  3
      W←(⎕WA-60)⍴' '
WS FULL
|      W←(⎕WA-60)⍴' '
|                ^
      C←A<B+V
      )RESET
      ⎕EX 'W'
0
      A B C V
5 1  0  3
      )OFF

CLEAR WS
      ⍝ A value of a scalar's size (each scalar type, and the empty vectors) copied into unset names: type, shape and workspace as any copy
      B←1 ⋄ I←¯7 ⋄ F←0.25 ⋄ C←'x' ⋄ U←'⍺' ⋄ E←⍳0 ⋄ D←''
      W←⎕WA ⋄ B2←B ⋄ I2←I ⋄ F2←F ⋄ C2←C ⋄ U2←U ⋄ E2←E ⋄ D2←D ⋄ W-⎕WA
256
      B2 I2 F2 C2 U2 (⍴E2) (⍴D2) (0=↑0⍴E2) (' '=↑0⍴D2)
1 ¯7 0.25 x⍺  0  0  1 1
      ⎕DR¨B2 I2 F2 C2 U2 E2 D2
1 2 3 4 4 2 4
      B←0 ⋄ I←1 ⋄ F←2 ⋄ B2 I2 F2
1 ¯7 0.25
      ⍝ A function's result named from its argument, shadowing a global; a global named inside a function
      ∇R←BASE N
[1] R←N
[2] ∇
      ∇R←GLOBAL N
[1] G←N
[2] R←G+1
[3] ∇
      R←'outer'
      BASE 3 ⋄ R ⋄ BASE 2.5 ⋄ BASE 'q' ⋄ BASE 1=1
3
outer
2.5
q
1
      GLOBAL 4 ⋄ G ⋄ ⎕NC 'G'
5
4
2
      )ERASE G
      ⎕NC 'G'
0
      ⍝ A computed value taken over by an unset global and by a shadowed result
      ∇R←OWN N
[1] H←N+1
[2] R←H×2
[3] ∇
      OWN 4 ⋄ H ⋄ R ⋄ ⎕NC 'H'
10
5
outer
2
      )ERASE H
      ⎕NC 'H' ⋄ OWN 1 ⋄ H
0
4
2
      Z←Z
VALUE ERROR
|      Z←Z
|        ^
      BASE←B
SYNTAX ERROR
|      BASE←B
|      ^
      ⍝ Scalars copied until the workspace is full
      P←5
      W←(⎕WA-64)⍴' ' ⋄ A1←P ⋄ ⎕WA ⋄ A2←P ⋄ ⎕WA ⋄ A3←P ⋄ ⎕WA ⋄ A4←P ⋄ ⎕WA ⋄ A5←P
176
144
WS FULL
|      W←(⎕WA-64)⍴' ' ⋄ A1←P ⋄ ⎕WA ⋄ A2←P ⋄ ⎕WA ⋄ A3←P ⋄ ⎕WA ⋄ A4←P ⋄ ⎕WA ⋄ A5←P
|                                                        ^
      ⎕NC 'A1' 'A2'
WS FULL
|      ⎕NC 'A1' 'A2'
|          ^
      )ERASE W A1 A2 A3
      

CLEAR WS
      ⍝ The collector looks for waiting members among each level's items alone,
      ⍝ not in the frames and records between the levels
      M←0⍴'ab' 3
      ∇CL1 {
{CL1}:
      }
      R←⎕NEW¨1⍴⊂'CL1'
      ∇R←Y FR2 X;A
[1] R←R,A
[2] ∇
      2 FR2 3
VALUE ERROR
FR2[1] R←R,A
|           ^
      )SI
FR2[1] *
      )SIC
      ⍴R
1
      ∇R←G N;A;B;C
[1] R←N+A
[2] ∇
      ∇R←F N;P;Q
[1] R←G N
[2] ∇
      F 1
VALUE ERROR
G[1] R←N+A
|         ^
      )SIC
      ⍴R
1
      

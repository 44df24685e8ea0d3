CLEAR WS
      ⍝ Large values given anew line after line among small ones, each taking the hole that the value two lines before left: every value stays intact
      W←⎕WA
      V←+\⍳100000
      T←'abc',⍕+/V
      V←+\⍳100000
      U←V×2
      V←+\⍳100000
      (+/V),(+/U),⍴T
166671666700000 333343333400000 18
      V←+\⍳100000
      V←+\⍳100000
      V[1 50000 100000]
1 1250025000 5000050000
      U[100000]
10000100000
      ⍝ A hole waiting for a value of its size is closed when a block needs its room, and the workspace is as full as before
      V←+\⍳100000
      F←(⎕WA-20000)⍴'x'
      (+/V),U[2],(⍴T),'x'=F[1]
166671666700000 6 18 1
      ⎕EX 'F'
1
      V←+\⍳100000
      F←(⎕WA+1)⍴'x'
WS FULL
|      F←(⎕WA+1)⍴'x'
|               ^
      V[100000],U[1]
5000050000 2
      ⍝ Every value dropped: the free room is what it was
      V←0
      U←0
      T←0
      ⎕WA-W
¯240
      

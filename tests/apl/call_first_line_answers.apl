CLEAR WS
      ⍝ A call runs line 1 as the line index last gave it: after the line is edited, after the function is fixed anew with a longer one, and with callers and callees asked about in turn
      ∇R←F N
[1] R←N+1
[2] ∇
      F 1
2
      ∇F[1]R←N+100∇
      F 1
101
      ⎕FX 'R←F N' 'R←N+1000 ⍝ a first line longer than before'
F
      F 1
1001
      ∇R←H N
[1] R←N×2
[2] ∇
      ∇R←G N
[1] R←(F N),H N
[2] ∇
      G 3
1003 6
      (F 1),(H 2),G 4
1001 4 1004 8
      ⍝ Fixed as a header alone it has no line 1 and returns at once; fixed again with a line, its callers run it
      ⎕FX ⊂'R←F N'
F
      F 1
      ⍴F 1
VALUE ERROR
|      ⍴F 1
|      ^
      ⎕FX 'R←F N' 'R←N'
F
      G 5
5 10
      ⍝ A call whose frame needs the holes closed finds line 1 again where the lines moved to; with room to spare it takes the line it was given
      B←(⊂'R←X×2'),200⍴⊂'R←R ⍝ a line that gives the function room'
      X←⎕FX (⊂'R←D X'),B
      X←⎕FX (⊂'R←A X'),B
      K←((⌊(⎕WA-100)÷8)⌈0)⍴0.5
      ⎕EX 'D'
1
      A 21
42
      K←0
      A 21
42
      

CLEAR WS
      ⍝ A call whose frame needs the holes closed reads whether its function is locked before they move its header: an error in an unlocked function suspends it, even where a locked function's header slides into the place its header left
      B←(⊂'R←÷X'),200⍴⊂'R←R ⍝ a line that gives the function room'
      X←⎕FX (⊂'R←D X'),B
      X←⎕FX (⊂'R←A X'),B
      X←⎕FX (⊂'R←L X'),B
      ∇L
[202] ⍫
      H←((⌊(⎕WA-100)÷8)⌈0)⍴0.5
      ⎕EX 'D'
1
      A 0
DOMAIN ERROR
A[1] R←÷X
|       ^
      )SI
A[1] *
      )SIC
      H←0
      L 0
DOMAIN ERROR
|      L 0
|      ^
      

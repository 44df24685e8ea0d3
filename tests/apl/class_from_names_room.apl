CLEAR WS
      )CLEAR 1M
WS Size = 1.0MB
CLEAR WS
      ⍝ ⎕IC short of room moves no name: a new class is not made and every name keeps its value
      NAMES←'V',⎕D[1+⍉10 10 10⊤⍳400]
      ∇MAKE P;I
[1] I←0
[2] L:I←I+1 ⋄ ⍎P,NAMES[I;],'←I'
[3] →(I<1↑⍴NAMES)/L
[4] ∇
      MAKE ''
      FILL←(⌊(⎕WA-6000)÷8)⍴0.5
      'Big' ⎕IC NAMES
WS FULL
|      'Big' ⎕IC NAMES
|            ^
      FILL←0
      ⎕NC 'Big'
0
      +/2=⎕NC NAMES
400
      +/⍎,NAMES,' '
80200
      +/'Big' ⎕IC NAMES
400
      +/0=⎕NC NAMES
400
      Big.V001 Big.V400
1 400
      ⍴Big.⎕MEMBERS
400 6
      ⍝ an existing class short of room for its new members keeps the ones it had
      MAKE 'W'
      One←1
      'Small' ⎕IC 'One'
1
      FILL←(⌊(⎕WA-6000)÷8)⍴0.5
      'Small' ⎕IC 'W',NAMES
WS FULL
|      'Small' ⎕IC 'W',NAMES
|              ^
      FILL←0
      ⍴Small.⎕MEMBERS
1 6
      +/2=⎕NC 'W',NAMES
400
      +/⍎,'W',NAMES,' '
80200
      +/'Small' ⎕IC 'W',NAMES
400
      ⍴Small.⎕MEMBERS
401 6
      Small.One Small.WV001 Small.WV400
1 1 400
      )OFF

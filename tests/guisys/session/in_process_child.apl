      ⍴'#' ⎕WI 'host'
0
      ⎕WI 'C' 'New' 'APL'
      ⍴'C' ⎕WI 'host'
0
      ⍝ A property given before the child starts is the child's to read.
      'C' ⎕WI '∆shared' 'hello'
      E←⍬
      'C' ⎕WI 'onReady' 'E←E,⊂⎕EV'
      'C' ⎕WI 'open'
      ⎕WE 60
      ID←'C' ⎕WI 'taskid'
      (1⊃E)[2 6]≡42,ID
1
      'C' ⎕WI 'execute' '''#'' ⎕WI ''∆back'' ((''#'' ⎕WI ''∆shared''),'' too'')'
      ⎕WE 60
      'C' ⎕WI '∆back'
hello too
      'C' ⎕WI 'execute' '2+3'
      ⎕WE 60
      ∨/'5'∊'C' ⎕WI 'text'
1
      'C' ⎕WI 'Delete'
      

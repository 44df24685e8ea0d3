CLEAR WS
      ⍝ A called function's lines are copied whole whatever their length: lines of 0 to 160 and of 471 to 510 characters of constant (about the largest size a block list keeps), each the first line of a call (in a new copy or in the one the caller kept) and followed by a short line; the numbers of the lengths that came back wrong
      ∇R←CHECK N;L;T;A;B
[1] R←⍬
[2] :For L :In (¯1+⍳N+1),470+⍳40
[3] T←⎕FX 'Z←LINE' ('Z←''',(L⍴'abcdefg'),'''') 'Z←Z,''!'''
[4] A←LINE ⋄ B←LINE
[5] :If ~(A≡B)∧A≡(L⍴'abcdefg'),'!'
[6] R←R,L
[7] :EndIf
[8] :EndFor
[9] ∇
      ⍴CHECK 160
0
      ⍝ The same in a recursion, where every level's line is copied from the kept copy of a deeper call
      ∇R←DEEP N
[1] →2+N=0
[2] R←LINE,DEEP N-1 ⋄ →0
[3] R←''
[4] ∇
      ⎕FX 'Z←LINE' ('Z←''',(70⍴'abcdefg'),'''') 'Z←Z,''!'''
LINE
      (DEEP 5)≡∊5⍴⊂(70⍴'abcdefg'),'!'
1
      

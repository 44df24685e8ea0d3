CLEAR WS
      ⍝ A function line holding whole control structures runs them statement
      ⍝ by statement wherever they stand among its statements.  CHECK makes
      ⍝ a function of the statements on one line and one of them a line
      ⍝ each, and shows the first one's result and whether the two agree.
      ∇Z←CHECK S
[1] Z←⎕FX 'R←ONE' (¯3↓∊S,¨⊂' ⋄ ')
[2] Z←⎕FX (⊂'R←MANY'),S
[3] Z←ONE
[4] Z←Z (Z≡MANY)
[5] ∇
      ⍝ a statement before the structure, after it, or both
      CHECK 'R←0' ':For I :In ⍳4' 'R←R+I' ':EndFor'
10 1
      CHECK 'R←0' 'I←0' ':While I<4' 'I←I+1' 'R←R+I' ':EndWhile'
10 1
      CHECK ':For I :In ⍳4' 'R←I' ':EndFor' 'R←R×2'
8 1
      CHECK 'R←0' ':For I :In ⍳3' 'R←R+I' ':EndFor' 'R←R×2'
12 1
      CHECK 'R←0' ':While R<5' 'R←R+2' ':EndWhile' 'R←-R'
¯6 1
      CHECK 'R←0' ':Repeat' 'R←R+1' ':Until R≥5'
5 1
      CHECK 'R←0' ':Repeat 3' 'R←R+1' ':EndRepeat' 'R←R×10'
30 1
      CHECK 'R←''a''' ':If 0' 'R←''b''' ':Else' 'R←''c''' ':EndIf' 'R←R,''d'''
cd 1
      CHECK 'X←2' ':If X=1' 'R←''one''' ':ElseIf X=2' 'R←''two''' ':Else' 'R←''many''' ':EndIf'
two 1
      CHECK 'R←0' 'X←2' ':Select X' ':Case 1' 'R←10' ':Case 2' 'R←20' ':EndSelect' 'R←R+1'
21 1
      CHECK 'R←0' ':For I :In ⍬' 'R←99' ':EndFor' 'R←R+1'
1 1
      ⍝ two structures on one line, and nested ones
      CHECK 'R←0' ':If 1' 'R←1' ':EndIf' ':For I :In ⍳2' 'R←R+I' ':EndFor'
4 1
      CHECK 'R←0' ':For I :In ⍳3' ':For J :In ⍳I' 'R←R+J' ':EndFor' ':EndFor'
10 1
      CHECK 'R←⍬' ':For I :In ⍳3' ':If 2|I' 'R←R,I' ':Else' 'R←R,-I' ':EndIf' ':EndFor'
1 ¯2 3  1
      CHECK 'R←0' ':While R<3' ':Repeat 2' 'R←R+1' ':EndRepeat' ':EndWhile'
4 1
      ⍝ :Leave and :Continue, also through the structures around them
      CHECK 'R←0' ':For I :In ⍳10' 'R←R+I' ':If I=3' ':Leave' ':EndIf' ':EndFor'
6 1
      CHECK 'R←0' ':For I :In ⍳6' ':If 2|I' ':Continue' ':EndIf' 'R←R+I' ':EndFor'
12 1
      CHECK 'R←0' ':While 1' 'R←R+1' ':If R=4' ':Leave' ':EndIf' ':EndWhile' 'R←-R'
¯4 1
      CHECK 'R←0' 'I←0' ':Repeat' 'I←I+1' ':If I=2' ':Continue' ':EndIf' 'R←R+I' ':Until I≥4'
8 1
      CHECK 'R←0' ':For I :In ⍳3' ':For J :In ⍳3' ':If J>I' ':Leave' ':EndIf' 'R←R+1' ':EndFor' ':EndFor'
6 1
      CHECK 'R←0' ':For I :In ⍳3' ':Select I' ':Case 2' ':Continue' ':EndSelect' 'R←R+I' ':EndFor'
4 1
      CHECK 'R←0' ':For I :In ⍳4' 'R←R+I' ':Leave' ':EndFor' 'R←R+10'
11 1
      ⍝ a line of complete structures inside one that spans lines, and a
      ⍝ line closing a structure of earlier lines before a complete one
      ∇R←MIXED
[1] R←0
[2] :For J :In ⍳3
[3] S←0 ⋄ :For I :In ⍳J ⋄ S←S+I ⋄ :EndFor ⋄ R←R+S
[4] :If J=2 ⋄ R←R+1000 ⋄ :EndIf
[5] R←R+100
[6] :EndFor ⋄ :If R>0 ⋄ R←-R ⋄ :EndIf
[7] ∇
      MIXED
¯1310
      ∇R←SPANS
[1] R←0
[2] :For J :In ⍳2
[3] :While R<J×10 ⋄ R←R+4 ⋄ :If R=9 ⋄ :Continue ⋄ :EndIf ⋄ R←R+1 ⋄ :EndWhile
[4] :EndFor
[5] ∇
      SPANS
24
      ⍝ the lines keep their nesting in the listing
      ⎕CR 'MIXED'
R←MIXED
R←0
:For J :In ⍳3
  S←0 ⋄ :For I :In ⍳J ⋄ S←S+I ⋄ :EndFor ⋄ R←R+S
  :If J=2 ⋄ R←R+1000 ⋄ :EndIf
  R←R+100
:EndFor ⋄ :If R>0 ⋄ R←-R ⋄ :EndIf
      

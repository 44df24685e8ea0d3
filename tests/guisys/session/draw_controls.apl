      ⎕WI 'F' 'New' 'Form' ('scale' 5) ('size' 120 200)
      'F.B' ⎕WI 'New' 'Button' ('where' 10 10 40 80) ('caption' 'Push')
      'F.E' ⎕WI 'New' 'Edit' ('where' 60 10 30 100)
      'F.L' ⎕WI 'New' 'Label' ('where' 100 10 15 60)
      ⍝ A circle of radius 5 about (20 20): its pixels and nothing far off.
      'F.B' ⎕WI 'draw' ('circle' 20 20 5)
      B←'F.B' ⎕WI 'draw' 'getbitmap'
      ⍴B
40 80
      B[16;21]
0
      ∨/((,B[⍳10;]),,B[;40+⍳40])≠16777215
0
      'F.E' ⎕WI 'draw' ('pen' 1 255) ('circle' 15 50 10)
      E←'F.E' ⎕WI 'draw' 'getbitmap'
      ⍴E
30 100
      E[6;51]≠16777215
1
      ⍝ Kept commands come back after the control is covered.
      'F.E' ⎕WI 'hide'
      'F.E' ⎕WI 'show'
      E≡'F.E' ⎕WI 'draw' 'getbitmap'
1
      ⍝ With autodraw off nothing more is kept.
      'F.B' ⎕WI 'autodraw' 0
      'F.B' ⎕WI 'autodraw'
0
      'F.B' ⎕WI 'draw' ('rect' 30 60 35 70)
      B≡'F.B' ⎕WI 'draw' 'getbitmap'
1
      ⍝ A label has no drawing list.
      'F.L' ⎕WI 'draw' ('circle' 5 5 2)
NONCE ERROR
|      'F.L' ⎕WI 'draw'('circle' 5 5 2)
|            ^
      

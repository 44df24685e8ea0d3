      ⎕WI 'F' 'New' 'Form' ('scale' 5) ('size' 40 60)
      'F' ⎕WI 'draw' ('circle' 20 20 5)
      'F' ⎕WI 'draw' 'copy'
      P←'#' ⎕WI 'picture'
      (⍴⍴P),5<⍴P
1 1
      ⍝ A text replaces the picture; the picture given back comes back.
      '#' ⎕WI 'text' 'plain'
      ⍴'#' ⎕WI 'picture'
0
      '#' ⎕WI 'picture' P
      P≡'#' ⎕WI 'picture'
1
      ⍴'#' ⎕WI 'bitmap'
40 60
      '#' ⎕WI 'picture' (⍳5)
DOMAIN ERROR
|      '#' ⎕WI 'picture'(⍳5)
|          ^
      '#' ⎕WI 'picture' 'text'
DOMAIN ERROR
|      '#' ⎕WI 'picture' 'text'
|          ^
      

CLEAR WS
      WORK←'precious' (⍳100)
      ⍝ A :Try on one line cannot take an error raised in text it executes: the
      ⍝ error is reported again at the function's line, and the report it made
      ⍝ inside the text is given back
      ⎕FX 'H' ':Try ⋄ ⍎''Z'' ⋄ :EndTry'
H
      H
COULD NOT TRAP ERROR. MISMATCHED :TRY BLOCK?
VALUE ERROR
H[1] :Try ⋄ ⍎'Z' ⋄ :EndTry
|            ^
      )SIC
      :For I :In ⍳300 ⋄ X←(I×10000)⍴1.5 ⋄ :EndFor
WS FULL
|      :For I :In ⍳300 ⋄ X←(I×10000)⍴1.5 ⋄ :EndFor
|                                   ^
      ⍴WORK
2
      

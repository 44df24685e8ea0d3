CLEAR WS
      ⍝ an overlay packs functions and variables behind an empty integer vector
      ∇R←A PLUS B
[1] R←A+B
[2] ∇
      V←2 3⍴⍳6
      W←'text' (1.5 2)
      )GROUP G PLUS
      OV←0 ⎕OV 'PLUS V W NONE'
      ⍴OV
0
      OV≡⍳0
1
      3 ⎕OV OV
PLUS
V
W
      ⍝ names that are not there are left out
      3 ⎕OV 0 ⎕OV 'NONE NADA'
      ⍴3 ⎕OV 0 ⎕OV 'NONE NADA'
0 0
      ⍝ it survives a save and a load, and a copy and a component file
      )SAVE OVWS
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      )LOAD OVWS
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )ERASE PLUS V W
      1 ⎕OV OV
PLUS
V
W
      2 PLUS 3
5
      V
1 2 3
4 5 6
      W≡'text' (1.5 2)
1
      Y←OV
      3 ⎕OV Y
PLUS
V
W
      'ovf' ⎕FCREATE 1

      OV ⎕FAPPEND 1
1
      3 ⎕OV ⎕FREAD 1 1
PLUS
V
W
      ⍝ a name of another kind keeps its meaning
      )ERASE PLUS W
      )GROUP PLUS V
      2 ⎕OV OV
V
W
      )GRPS
G       PLUS
      ⍝ errors: not an overlay, a character or unknown left argument, a bad name
      1 ⎕OV ⍳0
DOMAIN ERROR
|      1 ⎕OV⍳0
|        ^
      'x' ⎕OV OV
DOMAIN ERROR
|      'x' ⎕OV OV
|          ^
      4 ⎕OV OV
DOMAIN ERROR
|      4 ⎕OV OV
|        ^
      0 ⎕OV '1X'
DOMAIN ERROR
|      0 ⎕OV '1X'
|        ^
      

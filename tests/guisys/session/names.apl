      ⎕WI 'G' 'New' 'Form'
      'G' ⎕WI 'name' 'H'
      'H' ⎕WI 'name'
H
      'H' ⎕WI 'class'
Form
      'G' ⎕WI 'class'
LOGICAL UNIT NOT FOUND
|      'G' ⎕WI 'class'
|          ^
      'H' ⎕WI 'set' ('name' 'KK')
      'KK' ⎕WI 'class'
Form
      'KK' ⎕WI 'name' (36⍴'n')
LENGTH ERROR
|      'KK' ⎕WI 'name'(36⍴'n')
|           ^
      'KK' ⎕WI 'Delete'
      F←'⎕' ⎕NEW 'Form'
      F.caption←'mine'
      N←'#' ⎕WI 'children'
      N
SYSOBJ-1
      N ⎕WI 'name' 'Renamed'
DOMAIN ERROR
|      N ⎕WI 'name' 'Renamed'
|        ^
      N ⎕WI 'set' 'name' 'Renamed'
DOMAIN ERROR
|      N ⎕WI 'set' 'name' 'Renamed'
|        ^
      F.caption
mine
      

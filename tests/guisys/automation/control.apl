      ⎕WI 'F' 'New' 'Form'
      ⎕WI 'C' 'New' 'Kova.TestControl'
DOMAIN ERROR
|      ⎕WI 'C' 'New' 'Kova.TestControl'
|      ^
      'F.G' ⎕WI 'New' 'Kova.GoneControl'
DOMAIN ERROR
|      'F.G' ⎕WI 'New' 'Kova.GoneControl'
|            ^
      'F.C' ⎕WI 'New' 'Kova.TestControl'
      'F.C' ⎕WI 'progid'
kova.testcontrol
      ¯4↑'F.C' ⎕WI 'properties'
xCount xDocument xRatio xText
      ¯4↑'F.C' ⎕WI 'methods'
XAdd XPing XRepeat XReset
      ¯2↑'F.C' ⎕WI 'events'
onXChanged onXPinged
      'F.C' ⎕WI 'verbs'
Ping Reset
      'F.C' ⎕WI 'xText' 'hello'
      'F.C' ⎕WI 'xtext'
hello
      'F.C' ⎕WI 'xCount' 2.5
DOMAIN ERROR
|      'F.C' ⎕WI 'xCount' 2.5
|            ^
      'F.C' ⎕WI 'xRatio'
0.25
      'F.C' ⎕WI 'xRatio' 1
DOMAIN ERROR
|      'F.C' ⎕WI 'xRatio' 1
|            ^
      'F.C' ⎕WI 'XAdd' 3 4
7
      'F.C' ⎕WI 'XAdd' 3
3
      'F.C' ⎕WI 'XRepeat' 'ab' 3
ababab
      'F.C' ⎕WI 'xNoSuch'
VALUE ERROR
|      'F.C' ⎕WI 'xNoSuch'
|            ^
      'F.C' ⎕WI 'size' 10 30
      'F.C' ⎕WI 'size'
10 30
      E←⍬
      'F.C' ⎕WI 'onXChanged' 'E←⎕WARG ⋄ V←⎕EV ⋄ W←⎕EVN'
      'F.C' ⎕WI 'xCount' 5
      ⎕WE 30
      E
hello 5
      W
onXChanged
      ⍴⎕EVN
0
      V[2]
¯1
      S←'F.C' ⎕WI 'state'
      ⊃S[2;1]
onXChanged
      'F.D' ⎕WI 'New' ((⊂'Kova.TestControl'),,S)
      'F.D' ⎕WI 'onXChanged'
E←⎕WARG ⋄ V←⎕EV ⋄ W←⎕EVN
      'F.D' ⎕WI 'xCount' 7
      ⎕WE 30
      2⊃E
7
      'F.C' ⎕WI 'doverb' 1
      'F.C' ⎕WI 'xCount'
0
      'F.C' ⎕WI 'doverb' 7
DOMAIN ERROR
|      'F.C' ⎕WI 'doverb' 7
|            ^
      'F.C' ⎕WI 'doverb' 'a'
DOMAIN ERROR
|      'F.C' ⎕WI 'doverb' 'a'
|            ^
      'F.C' ⎕WI 'showproperties'
1
      'F.C' ⎕WI 'valueof' 'x'
VALUE ERROR
|      'F.C' ⎕WI 'valueof' 'x'
|            ^
      'F.E' ⎕WI 'New' 'Kova.TestControl' ('xText' 'hi') ('size' 10 30) ('xCount' 3)
      'F.E' ⎕WI 'xText'
hi
      'F.E' ⎕WI 'xCount'
3
      'F.E' ⎕WI 'set' ('xText' 'yo')
      'F.E' ⎕WI 'xText'
yo
      'F.E' ⎕WI 'set' ('xCount' 4) ('size' 12 30)
      ('F.E' ⎕WI 'xCount') ('F.E' ⎕WI 'size')
4  12 30
      'F.E' ⎕WI 'set' ('xNoSuch' 1)
VALUE ERROR
|      'F.E' ⎕WI 'set'('xNoSuch' 1)
|            ^
      'F.E' ⎕WI 'set' 'xText' 'flat' 'size' (14 30) 'xCount' 6
      ('F.E' ⎕WI 'xText') ('F.E' ⎕WI 'size') ('F.E' ⎕WI 'xCount')
flat  14 30  6
      'F.E' ⎕WI 'set' 'xCount' 8 'xText'
DOMAIN ERROR
|      'F.E' ⎕WI 'set' 'xCount' 8 'xText'
|            ^
      'F.E' ⎕WI 'xCount'
8
      'F.E' ⎕WI 'set' 'xText'
LENGTH ERROR
|      'F.E' ⎕WI 'set' 'xText'
|            ^
      N←0 ⋄ Q←1 ⎕WE 0
      'F.E' ⎕WI 'onXChanged' 'N←N+1 ⋄ W←⎕EVN'
      'F.E' ⎕WI 'trigger' 'onXChanged'
      ⎕WE 30
      N W
1 onXChanged
      'F.E' ⎕WI 'trigger' 'onXNoSuch'
DOMAIN ERROR
|      'F.E' ⎕WI 'trigger' 'onXNoSuch'
|            ^
      X←'#' ⎕WI 'xclasses'
      ⍴X
2 4
      ⊃X[1;3]
Kova.TestControl
      ⊃X[2;3]
Kova.GoneControl
      ⊃X[1;1]
The tests' control
      ∊⍴¨X[;2 4]
38 0 38 0
      ↑('#' ⎕WI 'oledoctypes')[;3]
Kova.TestControl
      ⍴'#' ⎕WI 'oleclasses'
0 4
      M←0
      'F.C2' ⎕WI 'New' 'Kova.TestControl' ('onXChanged' 'M←M+1')
      'F.C2' ⎕WI 'trigger' 'onXChanged'
      ⎕WE 30
      M
1
      ⎕WI 'F.C2' 'trigger' 'onxchanged'
      ⎕WE 30
      M
2
      'F' ⎕WI 'Delete'
      

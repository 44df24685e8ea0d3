      ⎕WI 'G' 'New' 'Kova.Gone'
DOMAIN ERROR
|      ⎕WI 'G' 'New' 'Kova.Gone'
|      ^
      ⎕WI 'G' 'New' 'Kova.Unknown'
DOMAIN ERROR
|      ⎕WI 'G' 'New' 'Kova.Unknown'
|      ^
      ⎕WI 'A' 'New' 'Kova.TestServer'
      'A' ⎕WI 'progid'
kova.testserver
      P←'A' ⎕WI 'properties'
      ⍴P
16
      11↑P
children class data events methods name opened progid properties self tie
      ¯5↑P
xBig xColour xCount xData xRatio
      M←'A' ⎕WI 'methods'
      8↑M
Close Create Delete New Open Send Set Trigger
      ¯6↑M
XAdd XEcho XFire XJoin XSum XTwice
      'A' ⎕WI 'events'
onClose onDestroy onOpen onSend onXChanged onXPing
      'A' ⎕WI 'xColour'
red
      'A' ⎕WI 'xcolour' 'blue'
      'A' ⎕WI 'xColour'
blue
      'A' ⎕WI 'xColour' 5
DOMAIN ERROR
|      'A' ⎕WI 'xColour' 5
|          ^
      'A' ⎕WI 'xBig'
¯1
      'A' ⎕WI 'xBig' 1
DOMAIN ERROR
|      'A' ⎕WI 'xBig' 1
|          ^
      'A' ⎕WI 'xRatio'
0.25
      'A' ⎕WI 'data' 42
      'A' ⎕WI 'data'
42
      'A' ⎕WI 'xData'
server data
      'A' ⎕WI 'XAdd' 3 4
7
      'A' ⎕WI 'XJoin' 'one'
one||
      'A' ⎕WI 'XJoin' ('one' 'two' 'six')
one|two|six
      'A' ⎕WI 'XTwice' 5
10 6
      'A' ⎕WI 'XSum' (⊂1.5 2 3)
6.5
      'A' ⎕WI 'XEcho' (⊂2 3⍴⍳6)
1 2 3  4 5 6
      'A' ⎕WI 'XEcho' (⊂'ab' 3)
ab 3
      'A' ⎕WI 'XEcho' (⊂(9⍴1)⍴5)
SYSTEM LIMIT
|      'A' ⎕WI 'XEcho'(⊂(9⍴1)⍴5)
|          ^
      'A' ⎕WI 'xNoSuch'
VALUE ERROR
|      'A' ⎕WI 'xNoSuch'
|          ^
      'A' ⎕WI 'XNoSuch' 1
VALUE ERROR
|      'A' ⎕WI 'XNoSuch' 1
|          ^
      E←⍬
      'A' ⎕WI 'onXChanged' 'E←⎕WARG ⋄ V←⎕EV ⋄ W←⎕EVN'
      'A' ⎕WI 'onXChanged'
E←⎕WARG ⋄ V←⎕EV ⋄ W←⎕EVN
      'A' ⎕WI 'XFire' 'hello'
      ⎕WE 30
      E
hello 1
      W
onXChanged
      ⍴⎕EVN
0
      V[2]
¯1
      N←0
      'A' ⎕WI 'onXChanged' 'N←N+1'
      'A' ⎕WI 'trigger' 'onXChanged'
      ⎕WE 30
      N
1
      'A' ⎕WI 'Delete'
      ⎕WI 'B' 'New' 'Kova.TestServer' ('xColour' 'green') ('data' 7)
      ('B' ⎕WI 'xColour') ('B' ⎕WI 'data')
green 7
      'B' ⎕WI 'set' ('xColour' 'pink')
      'B' ⎕WI 'xColour'
pink
      'B' ⎕WI 'set' ('xColour' 5)
DOMAIN ERROR
|      'B' ⎕WI 'set'('xColour' 5)
|          ^
      'B' ⎕WI 'set' 'xColour' 'blue' 'data' 8
      ('B' ⎕WI 'xColour') ('B' ⎕WI 'data')
blue 8
      'B' ⎕WI 'set' 'xColour' 'red' 'data'
DOMAIN ERROR
|      'B' ⎕WI 'set' 'xColour' 'red' 'data'
|          ^
      'B' ⎕WI 'xColour'
red
      'B' ⎕WI 'Delete'
      
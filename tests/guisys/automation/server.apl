      ⎕WI 'A' 'New' 'Kova.TestServer'
      'A' ⎕WI 'progid'
      'A' ⎕WI 'properties'
      'A' ⎕WI 'methods'
      'A' ⎕WI 'events'
      'A' ⎕WI 'xColour'
      'A' ⎕WI 'xcolour' 'blue'
      'A' ⎕WI 'xColour'
      'A' ⎕WI 'xColour' 5
      'A' ⎕WI 'xBig'
      'A' ⎕WI 'xRatio'
      'A' ⎕WI 'data'
      'A' ⎕WI 'xData'
      'A' ⎕WI 'XAdd' 3 4
      'A' ⎕WI 'XJoin' 'one'
      'A' ⎕WI 'XJoin' ('a' 'b' 'c')
      'A' ⎕WI 'XTwice' 5
      'A' ⎕WI 'XSum' (⊂1.5 2 3)
      ⍴'A' ⎕WI 'XEcho' (⊂2 3⍴⍳6)
      'A' ⎕WI 'XEcho' (⊂'ab' 3)
      'A' ⎕WI 'xNoSuch'
      'A' ⎕WI 'XNoSuch' 1
      E←⍬
      'A' ⎕WI 'onXChanged' 'E←⎕WARG ⋄ V←⎕EV'
      'A' ⎕WI 'onXChanged'
      'A' ⎕WI 'XFire' 'hello'
      ⎕WE 30
      E
      V[2]
      'A' ⎕WI 'Delete'

      ⎕WI 'F' 'New' 'Form' ('caption' 'Hosted controls') ('size' 22 60)
      'F.C' ⎕WI 'New' 'Kova.TestControl' ('where' 3 2 5 26)
      'F.C' ⎕WI 'xText' 'hosted control' ⋄ 'F.C' ⎕WI 'xCount' 3
      'F.D' ⎕WI 'New' 'OLEContainer' ('where' 9 2 6 40)
      'F.D' ⎕WI 'sizemode' 3 ⋄ 'F.D' ⎕WI 'file' 'note.ktd'
      'F.D' ⎕WI 'docstate'
5
      'F.I' ⎕WI 'New' 'OLEContainer' ('where' 16 2 5 18) ('style' 6)
      'F.I' ⎕WI 'file' 'note.ktd'
      'F.I' ⎕WI 'docstate'
2
      'F.O' ⎕WI 'New' 'OLEContainer' ('where' 16 22 5 20) ('autoactivate' 0)
      'F.O' ⎕WI 'file' 'note.ktd'
      'F.O' ⎕WI 'doverb' ¯2
      'F.O' ⎕WI 'docstate'
3
      'F.D' ⎕WI 'doverb' ¯1
      'F.D' ⎕WI 'docstate'
5
      

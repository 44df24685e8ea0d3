      ⎕WI 'F' 'New' 'Form' ('caption' 'Hosted controls') ('size' 14 60)
      'F.C' ⎕WI 'New' 'Kova.TestControl' ('where' 1 2 5 26)
      'F.C' ⎕WI 'xText' 'hosted control' ⋄ 'F.C' ⎕WI 'xCount' 3
      'F.D' ⎕WI 'New' 'OLEContainer' ('where' 7 2 6 40)
      'F.D' ⎕WI 'sizemode' 3 ⋄ 'F.D' ⎕WI 'file' 'note.ktd'
      'F.D' ⎕WI 'docstate'
4
      

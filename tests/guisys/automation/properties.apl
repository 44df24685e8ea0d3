      ⎕WI 'F' 'New' 'Form'
      'F.D' ⎕WI 'New' 'OLEContainer' ('file' 'note.ktd')
      'F.D' ⎕WI 'style'
2
      'F.D' ⎕WI 'showproperties'
0
      'F.D' ⎕WI 'style'
2
      'F.D' ⎕WI 'showproperties'
1
      'F.D' ⎕WI 'style'
6
      'F.D' ⎕WI 'docstate'
2
      'F' ⎕WI 'Delete'
      

      ⎕WI 'F' 'New' 'Form'
      'F.D' ⎕WI 'New' 'OLEContainer'
      'F.D' ⎕WI 'progid' ''
      'F.D' ⎕WI 'docstate'
0
      'F.D' ⎕WI 'file' ''
      'F.D' ⎕WI 'docstate'
5
      'F.D' ⎕WI 'progid'
kova.testcontrol
      ⍴'F.D' ⎕WI 'xText'
0
      'F' ⎕WI 'Delete'
      

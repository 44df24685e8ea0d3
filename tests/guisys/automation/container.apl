      ⎕WI 'F' 'New' 'Form'
      'F.D' ⎕WI 'New' 'OLEContainer'
      'F.D' ⎕WI 'docstate'
0
      ⍴'F.D' ⎕WI 'contents'
0
      ⍴'F.D' ⎕WI 'verbs'
0
      'F.D' ⎕WI 'modified'
0
      'F.D' ⎕WI 'autoactivate'
1
      'F.D' ⎕WI 'autoactivate' 5
DOMAIN ERROR
|      'F.D' ⎕WI 'autoactivate' 5
|            ^
      'F.D' ⎕WI 'autoactivate' 2
      'F.D' ⎕WI 'autoactivate'
2
      'F.D' ⎕WI 'autoactivate' 1
      'F.D' ⎕WI 'sizemode' 5
DOMAIN ERROR
|      'F.D' ⎕WI 'sizemode' 5
|            ^
      'F.D' ⎕WI 'sizemode' 3
      'F.D' ⎕WI 'file' 'note.ktd'
      'F.D' ⎕WI 'docstate'
5
      'F.D' ⎕WI 'progid'
kova.testcontrol
      'F.D' ⎕WI 'xText'
hello from a file
      ⍴'F.D' ⎕WI 'file'
0
      'F.D' ⎕WI 'verbs'
Ping Reset
      'F.D' ⎕WI 'modified'
0
      'F.D' ⎕WI 'xText' 'changed'
      'F.D' ⎕WI 'modified'
1
      C←'F.D' ⎕WI 'contents'
      ⍴C
38
      'F.E' ⎕WI 'New' 'OLEContainer'
      'F.E' ⎕WI 'contents' C
      'F.E' ⎕WI 'docstate'
5
      'F.D' ⎕WI 'docstate'
2
      ⍴'F.D' ⎕WI 'progid'
0
      'F.D' ⎕WI 'valueof' 'x'
VALUE ERROR
|      'F.D' ⎕WI 'valueof' 'x'
|            ^
      'F.D' ⎕WI 'set' ('sizemode' 2) ('autoactivate' 3)
      'F.D' ⎕WI 'sizemode'
2
      'F.D' ⎕WI 'autoactivate'
3
      'F.D' ⎕WI 'autoactivate' 1
      ¯2↑'F.D' ⎕WI 'properties'
where winptr
      'F.E' ⎕WI 'xText'
changed
      'F.E' ⎕WI 'contents' 'not a document'
FILE I/O ERROR
|      'F.E' ⎕WI 'contents' 'not a document'
|            ^
      'F.E' ⎕WI 'closedocument'
      'F.E' ⎕WI 'docstate'
1
      ⍴'F.E' ⎕WI 'contents'
0
      'F.D' ⎕WI 'style' 1
      'F.D' ⎕WI 'file' 'note.ktd'
      'F.D' ⎕WI 'style'
1
      'F.D' ⎕WI 'file'
note.ktd
      'F.D' ⎕WI 'xText' 'saved back'
      'F.D' ⎕WI 'closedocument'
      'F.D' ⎕WI 'docstate'
1
      'F.D' ⎕WI 'file' 'other.xyz'
      'F.D' ⎕WI 'docstate'
1
      'F.I' ⎕WI 'New' 'OLEContainer' ('style' 6)
      'F.I' ⎕WI 'style'
6
      'F.I' ⎕WI 'file' 'note.ktd'
      'F.I' ⎕WI 'docstate'
2
      'F.I' ⎕WI 'style'
6
      'F.I' ⎕WI 'doverb' ¯1
      'F.I' ⎕WI 'docstate'
3
      'F.I' ⎕WI 'xText'
saved back
      'F.I' ⎕WI 'doverb' ¯3
      'F.I' ⎕WI 'docstate'
2
      'F.I' ⎕WI 'style' 2
      'F.I' ⎕WI 'style'
2
      'F.I' ⎕WI 'doverb' ¯1
      'F.I' ⎕WI 'docstate'
5
      'F.I' ⎕WI 'doverb' ¯2
      'F.I' ⎕WI 'docstate'
3
      'F.I' ⎕WI 'closedocument'
      'F.I' ⎕WI 'docstate'
1
      'F' ⎕WI 'Delete'
      

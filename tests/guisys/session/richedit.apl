      ⎕WI 'F' 'New' 'Form' ('scale' 5)
      ⎕WI 'F.R' 'New' 'RichEdit'
      'F.R' ⎕WI 'style'
8244
      'F.R' ⎕WI 'style' 32
      'F.R' ⎕WI 'style'
0
      'F.R' ⎕WI 'style' 36
      'F.R' ⎕WI 'style'
36
      'F.R' ⎕WI 'text' ('ab',⎕TC[2],'cd')
      ⍴'F.R' ⎕WI 'text'
5
      'F.R' ⎕WI 'chartoline' 3
1
      'F.R' ⎕WI 'linetochar' 1
3
      'F.R' ⎕WI 'linelength' 1
2
      'F.R' ⎕WI 'linelength' 5
¯1
      'F.R' ⎕WI 'linecount' 3
DOMAIN ERROR
|      'F.R' ⎕WI 'linecount' 3
|            ^
      'F.R' ⎕WI 'selection' 3 2
      'F.R' ⎕WI 'selstyle' 1 ¯1 0
      'F.R' ⎕WI 'selstyle'
1 0 0 0 0
      'F.R' ⎕WI 'selstyle' 2
DOMAIN ERROR
|      'F.R' ⎕WI 'selstyle' 2
|            ^
      'F.R' ⎕WI 'selalign' 'CENTRE'
      'F.R' ⎕WI 'selbullet' 1
      ('F.R' ⎕WI 'selalign') ('F.R' ⎕WI 'selbullet')
center bullet
      R←'F.R' ⎕WI 'rtf'
      R[⍳5]
{\rtf
      ⎕WI 'F.S' 'New' 'RichEdit' ('rtf' R)
      'F.S' ⎕WI 'selection' 3 1
      ('F.S' ⎕WI 'selstyle') ('F.S' ⎕WI 'selalign') ('F.S' ⎕WI 'selbullet')
1 0 0 0 0  center bullet
      'F.S' ⎕WI 'rtf' 1 2 3
DOMAIN ERROR
|      'F.S' ⎕WI 'rtf' 1 2 3
|            ^
      'F.S' ⎕WI 'rtf' '{\rtf1 never closed'
FILE I/O ERROR
|      'F.S' ⎕WI 'rtf' '{\rtf1 never closed'
|            ^
      'F.S' ⎕WI 'selection' 0 0
      'F.S' ⎕WI 'selrtf' 'plain, not rich'
      'F.S' ⎕WI 'text'
plain, not richab
cd
      

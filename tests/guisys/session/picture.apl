      ⎕WI 'F' 'New' 'Form'
      'F.P' ⎕WI 'New' 'Picture'
      'F.P' ⎕WI 'file'

      ⍴'F.P' ⎕WI 'picture'
0
      'F.P' ⎕WI 'style'
0
      'F.P' ⎕WI 'border'
0
      'F.P' ⎕WI 'update'
1
      'F.P' ⎕WI 'bitmapsize'
0 0
      'F.P' ⎕WI 'file' (260⍴'a')
LENGTH ERROR
|      'F.P' ⎕WI 'file'(260⍴'a')
|            ^
      'F.P' ⎕WI 'style' (8+16)
      'F.P' ⎕WI 'style'
8
      'F.P' ⎕WI 'style' (4+16+64)
      'F.P' ⎕WI 'style'
84
      'F.P' ⎕WI 'style' 2
DOMAIN ERROR
|      'F.P' ⎕WI 'style' 2
|            ^
      'F.P' ⎕WI 'bitmap' (2 3⍴255)
      'F.P' ⎕WI 'scale' 5
      'F.P' ⎕WI 'bitmapsize'
2 3
      B←'F.P' ⎕WI 'bitmap'
      B≡2 3⍴255
1
      

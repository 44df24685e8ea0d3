CLEAR WS
      ⍝ ⎕FMT lays out the columns of a matrix side by side under one pattern.
      R←3 2⍴1 1234.5 2 ¯7.25 3 0
      'I3,X2,CF10.2' ⎕FMT R
  1    1,234.50
  2       ¯7.25
  3        0.00
      ⍴'I3,X2,CF10.2' ⎕FMT R
3 15
      '<Item>,I2,<:>,M<(>N<)>F9.2' ⎕FMT R
Item 1:  1234.50
Item 2:   (7.25)
Item 3:     0.00
      ⍝ A vector is one column; a scalar one row; characters take A phrases.
      'BZI4' ⎕FMT 12 0 7
0012

0007
      'A1,X1,A1' ⎕FMT 2 2⍴'xyzw'
x y
z w
      'E10.2' ⎕FMT 0.5
  5.0E¯1
      ⍝ Text phrases written over earlier fields, and a tab back to column 1.
      'I6,T1,<#>' ⎕FMT 42 43
#   42
#   43
      'I3,<ab' ⎕FMT 1
DOMAIN ERROR
|      'I3,<ab' ⎕FMT 1
|               ^
      

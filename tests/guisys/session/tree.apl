      ⍝ A tree filled and read from APL: empty, numbered, relative depths
      ⎕WI 'F' 'New' 'Form' ('scale' 5) ('size' 220 220)
      ⎕WI 'F.T' 'New' 'Tree' ('where' 0 0 200 200)
      ⍴⎕WE 0
0
      ⍴'F.T' ⎕WI 'list'
0 5
      'F.T' ⎕WI 'count'
0 0
      'F.T' ⎕WI 'value'
0
      'F.T' ⎕WI 'findnode' 'root'
0
      'F.T' ⎕WI 'findnode' 'child' 1
DOMAIN ERROR
|      'F.T' ⎕WI 'findnode' 'child' 1
|            ^
      'F.T' ⎕WI 'list' (3 3⍴0 5 'a' 0 6 'b' 0 5 'c')
      ('F.T' ⎕WI 'list')[;1 2]
1 1
2 2
3 1
      'F.T' ⎕WI 'list' (0 3⍴0)
      'F.T' ⎕WI 'list' (2 3⍴0 1 'x' 0 1 'y')
      ('F.T' ⎕WI 'list')[;1]
4 5
      ⍝ 'sort' compares bytes: capitals first
      'F.T' ⎕WI 'insertnodes' 'root' 'sort' (1 3⍴0 1 'X')
      'F.T' ⎕WI 'insertnodes' 4 'last' (2 3⍴0 1 'x1' 0 1 'x2')
      ⊃('F.T' ⎕WI 'list')[;3]
X
x
x1
x2
y
      'F.T' ⎕WI 'findnode' 'children' 4
7 8
      'F.T' ⎕WI 'shownode' 'select' 8
      'F.T' ⎕WI 'value'
8
      'F.T' ⎕WI 'getinfo' 'expanded' 4
1
      'F.T' ⎕WI 'expand' 'toggle' 4
      'F.T' ⎕WI 'expand' 'toggle' 4
      'F.T' ⎕WI 'getinfo' 'expanded' 4
1
      'F.T' ⎕WI 'sortchildren' 'root'
      ('F.T' ⎕WI 'list')[;1]
6 4 7 8 5
      2⊃'F.T' ⎕WI 'hittest' ¯5 ¯5
aboveleft
      'F.T' ⎕WI 'hittest' 190 10
0 nowhere
      'F.T' ⎕WI 'beginlabeledit' 4
DOMAIN ERROR
|      'F.T' ⎕WI 'beginlabeledit' 4
|            ^
      'F.T' ⎕WI 'style' 16
      'F.T' ⎕WI 'beginlabeledit' 4
      0≠'F.T' ⎕WI 'labeledithwnd'
1
      'F.T' ⎕WI 'cancellabeledit' 1
      'F.T' ⎕WI 'labeledithwnd'
0
      'F.T' ⎕WI 'setinfo' 'label' (4 (300⍴'abc'))
      ⍴1⊃'F.T' ⎕WI 'getinfo' 'label' 4
255
      'F.T' ⎕WI 'getinfo' 'images' 4 1
4 1 1 1 0 0
7 2 1 1 0 0
8 2 1 1 0 0
      

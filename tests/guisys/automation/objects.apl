      ⎕WI 'O' 'New' 'Kova.TestObjects'
      F←'O' ⎕WI 'XFeatures'
      (⍴⍴F),F>0
0 1
      F≡'O' ⎕WI 'xMain'
1
      ('O.',⍕F) ⎕WI 'xCount'
0
      'O' ⎕WI 'xFeatures.Count'
0
      'O' ⎕WI 'xMain.xLabel'
extra
      'O' ⎕WI ((⍕F),'.XDouble') 21
42
      'O' ⎕WI 'xFeatures.properties'
xCount xLabel
      'O' ⎕WI 'xFeatures.methods'
XBump XDouble
      ('O.',⍕F) ⎕WI 'events'
onClose onDestroy onOpen onSend onXPropertiesChanged
      'O' ⎕WI 'xFeatures.xNoSuch'
VALUE ERROR
|      'O' ⎕WI 'xFeatures.xNoSuch'
|          ^
      'O' ⎕WI 'xNoSuch.Count'
VALUE ERROR
|      'O' ⎕WI 'xNoSuch.Count'
|          ^
      'O' ⎕WI '999999.xCount'
VALUE ERROR
|      'O' ⎕WI '999999.xCount'
|          ^
      A←'O' ⎕WI 'XAll'
      (⍴A),(A[1]=F),A[2]≠F
2 1 1
      'O' ⎕WI 'XNothing'
0
      'O' ⎕WI 'XPathOf' F
/Objects/Features
      'O' ⎕WI 'XPathOf' 0
/
      'O' ⎕WI 'XPathOf' 999999
DOMAIN ERROR
|      'O' ⎕WI 'XPathOf' 999999
|          ^
      E←⍬
      ('O.',⍕F) ⎕WI 'onXPropertiesChanged' 'E←⎕WARG'
      ('O.',⍕F) ⎕WI 'XBump' ⍬
      ⎕WE 30
      E
org.kova.Features Count 1  Label
      'O' ⎕WI 'xFeatures.Count'
1
      'O' ⎕WI 'XSwap' (⊂3 4)
4 3
      'O' ⎕WI 'XSwap' (⊂3 4 5)
LENGTH ERROR
|      'O' ⎕WI 'XSwap'(⊂3 4 5)
|          ^
      T←'O' ⎕WI 'XTable' (⊂2 2⍴'a' 'x' 'b' 'yz')
      (⍴T),T[2;2]≡⊂'YZ'
2 2 1
      'O' ⎕WI 'XTable' (⊂2 3⍴'a' 'bc' 'd')
DOMAIN ERROR
|      'O' ⎕WI 'XTable'(⊂2 3⍴'a' 'bc' 'd')
|          ^
      S←'O' ⎕WI 'XSettings' (⊂2 2⍴'name' 'kova' 'size' (⊂1 2 3))
      ⍴S
3 2
      S[;1]
count name size
      S[3;2]
1 2 3
      ⍴'O' ⎕WI 'XSettings' ⍬
1 2
      G←'O' ⎕WI 'XGroups' (⊂(⊂'ab' 'cd')(⊂,⊂'e'))
      G≡('cd' 'ab')(,⊂,'e')
1
      'O' ⎕WI 'XItem:".XDouble' (1 21)
42
      'O' ⎕WI 'Item:".xLabel' 1
extra
      'O' ⎕WI 'XItem:".XItem:".XDouble' (2 1 5)
10
      'O' ⎕WI 'XItem:".xCount'
VALUE ERROR
|      'O' ⎕WI 'XItem:".xCount'
|          ^
      'O' ⎕WI 'XItem:".XDouble' (9 21)
VALUE ERROR
|      'O' ⎕WI 'XItem:".XDouble'(9 21)
|          ^
      P←'O' ⎕WI 'XPairs' (⊂(⊂3 4)(⊂5 6))
      ⍴P
2
      P
4 3  6 5
      P≡(4 3)(6 5)
1
      'O' ⎕WI 'XPairs' (⊂3 4)
LENGTH ERROR
|      'O' ⎕WI 'XPairs'(⊂3 4)
|          ^
      N←'O' ⎕WI 'XNamed' (⊂(⊂'ab' 1)(⊂'c' 'text'))
      N≡('AB' 1)((,'C') 'text')
1
      ⍴'O' ⎕WI 'XNamed' ⍬
0
      'O' ⎕WI 'Delete'
      

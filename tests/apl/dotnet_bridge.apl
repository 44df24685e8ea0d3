CLEAR WS
      ⍝ an instance: made, called, its properties read and set
      SB←'.net' ⎕NEW 'System.Text.StringBuilder'
      SB
[.net:StringBuilder]
      SB.Append 'abc'
[.net:StringBuilder]
      SB.Append 42
[.net:StringBuilder]
      SB.ToString
abc42
      SB.Length
5
      SB.Length←4
      SB.ToString
abc4
      SB.⎕CLASSNAME
.net:System.Text.StringBuilder
      S2←'.net' ⎕NEW 'System.Text.StringBuilder' 'xy'
      S2.Insert 0 'wx'
[.net:StringBuilder]
      S2.ToString
wxxy
      ⍝ static members: through ⎕CALL and through a class reference
      '.net' ⎕CALL 'System.Math.PI'
3.141592654
      '.net' ⎕CALL 'System.Math.Abs' ¯4
4
      '.net' ⎕CALL 'System.String.Concat' 'ab' 'cd'
abcd
      M←'.net' ⎕GETCLASS 'System.Math'
      M
{.net:Math}
      M.Max 3 7
7
      M.E
2.718281828
      ⍝ arrays: a NaN element makes the array nested, the NaN a reference
      A←'.net' ⎕NEW 'System.Double[]' 3
      A.SetValue 1.5 0
[NULL OBJECT]
      NAN←'.net' ⎕CALL 'System.Double.NaN'
      A.SetValue NAN 1
[NULL OBJECT]
      R←A.⎕VAL
      R
1.5 [.net:Double] 0
      ⍴R
3
      2⊃R
[.net:Double]
      B←'.net' ⎕NEW 'System.Int32[,]' 2 3
      B.SetValue 7 1 2
[NULL OBJECT]
      B.⎕VAL
0 0 0
0 0 7
      '.net' ⎕CALL 'System.String.Join' '-' ('ab' 'cd' 'e')
ab-cd-e
      ⍴'.net' ⎕CALL 'System.Text.RegularExpressions.Regex.Split' 'a,b' ','
2
      ⍝ a class whose assembly is loaded on first use
      X←'.net' ⎕NEW 'System.Xml.XmlDocument'
      X.LoadXml '<a>hi</a>'
[NULL OBJECT]
      X.OuterXml
<a>hi</a>
      ⍝ by-reference arguments are read back with ⎕SETUP 'args' once byref is on
      '.net' ⎕SETUP 'byref'
0
      '.net' ⎕SETUP 'byref' 1
0
      '.net' ⎕CALL 'System.Int32.TryParse' '42' 0
1
      '.net' ⎕SETUP 'args'
42 42
      '.net' ⎕SETUP 'byref' 2
DOMAIN ERROR
|      '.net' ⎕SETUP 'byref' 2
|             ^
      '.net' ⎕SETUP 'byref'
1
      '.net' ⎕SETUP 'colour'
DOMAIN ERROR
|      '.net' ⎕SETUP 'colour'
|             ^
      ⍝ namespaces in use
      '.net' ⎕SETUP 'using' 'System.Text'
      '.net' ⎕SETUP 'using'
System.Text
      (('.net' ⎕NEW 'StringBuilder' 'ok').ToString)
ok
      ⍝ exceptions: the message without its line feeds, then DOMAIN ERROR
      SB.Remove 9 1
Index was out of range. Must be non-negative and less than the size of the colle
|      ction.Parameter name: length
DOMAIN ERROR
|      SB.Remove 9 1
|         ^
      '.net' ⎕LE 0
Index was out of range. Must be non-negative and less than the size of the colle
|      ction.Parameter name: length
      '.net' ⎕NEW 'No.Such.Class'
Class not found: No.Such.Class
DOMAIN ERROR
|      '.net' ⎕NEW 'No.Such.Class'
|             ^
      '.net' ⎕CALL 'System.Int32.Parse' 'x1'
Input string was not in a correct format.
DOMAIN ERROR
|      '.net' ⎕CALL 'System.Int32.Parse' 'x1'
|             ^
      SB.NoSuchMember
No member NoSuchMember in System.Text.StringBuilder
DOMAIN ERROR
|      SB.NoSuchMember
|         ^
      )OFF

CLEAR WS
      ⍝ SYLK: a header, bounds, one record per cell, the end
      (2 3⍴1 ¯2 3.5 4 5 6) ⎕EXPORT 'm.slk'
      ⎕IMPORT 'm.slk' 'txt'
ID;PKOVA;N;E
P;PGeneral
B;Y2;X3
C;Y1;X1;K1
C;X2;K-2
C;X3;K3.5
C;Y2;X1;K4
C;X2;K5
C;X3;K6
E

      (2 3⍴1 ¯2 3.5 4 5 6)≡⎕IMPORT 'm.slk'
1
      ⍝ text: one cell per row, ";" doubled, accented letters escaped
      (2 4⍴'a;béc∆x') ⎕EXPORT 'c.slk'
      ⎕IMPORT 'c.slk' 'txt'
ID;PKOVA;N;E
P;PGeneral
B;Y2;X1
C;Y1;X1;K"a;;b NBe"
C;Y2;X1;K"c?xa"
E

      ⎕IMPORT 'c.slk'
a;bé
c?xa
      (2 2⍴1 'two' (2 2⍴⍳4) 4.5) ⎕EXPORT 'n.slk'
      N←⎕IMPORT 'n.slk'
      N[;1] ⋄ ⎕UCS ⊃N[2;1]
1 1 2 3 4
49 32 50 13 51 32 52
      ⍝ written by hand: no bounds, an F record moving the cell, gaps
      ('ID;P',⎕TC[3],'F;Y2;X3',⎕TC[3],'C;K7',⎕TC[3],'C;Y1;X1;K1',⎕TC[3],'E') ⎕EXPORT 'h.txt'
      ⎕IMPORT 'h.txt' 'slk'
1 0 0
0 0 7
      ('C;Y1;X1;K"a"',⎕TC[3],'C;Y2;X2;K2') ⎕EXPORT 'g.txt'
      ⎕IMPORT 'g.txt' 'slk'
a
  2
      ('C;Y1;X1;K"',(⎕UCS 27),'NBe',(⎕UCS 27),'Zz"') ⎕EXPORT 'e.txt'
      ⎕IMPORT 'e.txt' 'slk'
é?
      ('B;Y1;X1',⎕TC[3],'C;Y2;X1;K1') ⎕EXPORT 'r.txt'
      ⎕IMPORT 'r.txt' 'slk'
Cell row/column out of range
DATA DAMAGED
|      ⎕IMPORT 'r.txt' 'slk'
|      ^
      ('C;Y0;X1;K1') ⎕EXPORT 'z.txt'
      ⎕IMPORT 'z.txt' 'slk'
Cell row/column out of range
DATA DAMAGED
|      ⎕IMPORT 'z.txt' 'slk'
|      ^
      ('ID;P') ⎕EXPORT 'i.txt'
      ⎕IMPORT 'i.txt' 'slk'
Could not determine bounds of array
DATA DAMAGED
|      ⎕IMPORT 'i.txt' 'slk'
|      ^
      ('B;Y999999;X999999',⎕TC[3],'C;Y1;X1;K1') ⎕EXPORT 'w.txt'
      ⎕IMPORT 'w.txt' 'slk'
Could not allocate memory for array
FILE I/O ERROR
|      ⎕IMPORT 'w.txt' 'slk'
|      ^
      (2 2 2⍴1) ⎕EXPORT 'x.slk'
SLK format cannot represent arrays of more than 2 dimensions
RANK ERROR
|      (2 2 2⍴1)⎕EXPORT 'x.slk'
|               ^
      ⍝ HTML: a document; numbers right-aligned; text escaped
      ⍝ (SHOW reads a file back as text, line feeds shown as line ends)
      ∇R←SHOW F
[1] R←⎕IMPORT F 'txt' ⋄ R[(R=⎕TC[3])/⍳⍴R]←⎕TC[2]
[2] ∇
      (2 2⍴1 ¯2 3 4) ⎕EXPORT 'm.htm'
      SHOW 'm.htm'
<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2//EN">
<HTML>
<HEAD>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=utf-8">
<TITLE>Exported data</TITLE>
<META NAME="GENERATOR" CONTENT="KOVA">
</HEAD>
<BODY>
<TABLE>
<TR align="right">
<TD>1</TD>
<TD>-2</TD>
</TR>
<TR align="right">
<TD>3</TD>
<TD>4</TD>
</TR>
</TABLE>
</BODY>
</HTML>

      (2 2⍴'a<b&' 5 (2 2⍴⍳4) 'é') ⎕EXPORT 'n.html'
      SHOW 'n.html'
<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2//EN">
<HTML>
<HEAD>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=utf-8">
<TITLE>Exported data</TITLE>
<META NAME="GENERATOR" CONTENT="KOVA">
</HEAD>
<BODY>
<TABLE>
<TR>
<TD>a&lt;b&amp;</TD>
<TD align="right">5</TD>
</TR>
<TR>
<TD>1 2<BR>
3 4</TD>
<TD>&#233;</TD>
</TR>
</TABLE>
</BODY>
</HTML>

      (2 3⍴'ab<def') ⎕EXPORT 'c.htm'
      SHOW 'c.htm'
<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2//EN">
<HTML>
<HEAD>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=utf-8">
<TITLE>Exported data</TITLE>
<META NAME="GENERATOR" CONTENT="KOVA">
</HEAD>
<BODY>
<P>ab&lt;<BR>
def</P>
</BODY>
</HTML>

      ⎕IMPORT 'c.htm'
Conversion not implemented
NONCE ERROR
|      ⎕IMPORT 'c.htm'
|      ^
      (2 2 2⍴1) ⎕EXPORT 'x.htm'
HTML format cannot represent arrays of more than 2 dimensions
RANK ERROR
|      (2 2 2⍴1)⎕EXPORT 'x.htm'
|               ^
      

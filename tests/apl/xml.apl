CLEAR WS
      ⍝ text into the N×5 form: depth, name, content, attributes, type
      X←⎕XML '<a>x<b/>y</a>'
      ⍴X
4 5
      X[;1 2 3 5]
0 a   7
1   x 4
1 b   1
1   y 4
      ⍴⊃X[1;4]
0 2
      ⍴⎕XML ''
0 5
      ⍝ white space between elements: dropped by default, rows when kept
      ⍴⎕XML '<a> <b/> </a>'
2 5
      ⍴('whitespace' 'preserve') ⎕XML '<a> <b/> </a>'
4 5
      T←'<a>one  two',⎕TC[2],⎕TC[3],'three</a>'
      ⊃(⎕XML T)[1;3]
one two three
      ⎕UCS ⊃(('whitespace' 'trim')⎕XML T)[1;3]
111 110 101 32 32 116 119 111 13 116 104 114 101 101
      ⎕UCS ⊃(('whitespace' 'preserve')⎕XML T)[1;3]
111 110 101 32 32 116 119 111 13 116 104 114 101 101
      ⍝ attributes in either quotes, entities decoded
      ⊃(⎕XML '<a b=''1'' c="x &lt; y"/>')[1;4]
b 1
c x < y
      ⍝ entities: unknown ones replaced or kept, character references
      (⎕XML '<a>&foo;&#65;&#x41;&amp;</a>')[1;3]
?AA&
      ⎕UCS ⊃(('unknown-entity' 'preserve')⎕XML '<a>&foo;</a>')[1;3]
27 102 111 111 59
      ⍝ markup: dropped and joined by default, rows when kept
      (⎕XML '<a>x<!-- c -->y</a>')[;2 3 5]
a xy 5
      (('markup' 'preserve')⎕XML '<a>x<!-- c -->y</a>')[;1 2 3 5]
0 a          21
1          x  4
1 !-- c --   16
1          y  4
      (('markup' 'preserve')⎕XML '<?xml version="1.0"?><!DOCTYPE a><a/>')[;1 2 5]
0 ?xml version="1.0"? 32
0 !DOCTYPE a           8
0 a                    1
      ⍝ CDATA is taken as it stands
      (⎕XML '<a><![CDATA[<&>]]></a>')[1;3]
<&>
      ⍝ xml:space keeps white space in an element and its descendants
      ⍴⎕XML '<a xml:space="preserve"> <b> </b></a>'
3 5
      ⍝ array form back into text
      ⎕XML X
<a>
    x
    <b/>
    y
</a>

      ⎕XML 0 'a' 'x'
<a>x</a>

      ⎕XML 2 4⍴0 'a' '' (2 2⍴'n' 'v' 'm' ¯5) 1 'b' 'x<y' (0 2⍴⊂'')
<a n="v" m="¯5">
    <b>x&lt;y</b>
</a>

      ⎕XML ⎕XML '<a><b>x</b><c/></a>'
<a>
    <b>x</b>
    <c/>
</a>

      ('whitespace' 'preserve') ⎕XML ('whitespace' 'preserve') ⎕XML '<a> <b>x</b></a>'
<a> <b>x</b></a>

      X≡⎕XML ⎕XML X
1
      ⍝ a kept entity goes back out as it came
      ⎕XML ('unknown-entity' 'preserve') ⎕XML '<a>&foo;</a>'
<a>&foo;</a>

      ⎕XML 1 3⍴0 'a' 'é'
<a>&#233;</a>

      ⍝ errors with their offset, line, column and an excerpt
      ⎕XML '<a><b></a>'
XML error at offset 6 (Line 1 Column 7) - Unexpected end tag found: </a>
DOMAIN ERROR
|      ⎕XML '<a><b></a>'
|      ^
      ⎕XML '<a>'
XML error at offset 0 (Line 1 Column 1) - End tag </a> not found: <a>
DOMAIN ERROR
|      ⎕XML '<a>'
|      ^
      ⎕XML '<a>text'
XML error at offset 7 - Opening '<' expected:
DOMAIN ERROR
|      ⎕XML '<a>text'
|      ^
      ⎕XML 'text'
XML error at offset 0 (Line 1 Column 1) - Opening '<' expected: text
DOMAIN ERROR
|      ⎕XML 'text'
|      ^
      ⎕XML '<a b></a>'
XML error at offset 5 (Line 1 Column 6) - Invalid attribute: </a>
DOMAIN ERROR
|      ⎕XML '<a b></a>'
|      ^
      ⎕XML '<a =1></a>'
XML error at offset 3 (Line 1 Column 4) - Missing attribute name: =1></a>
DOMAIN ERROR
|      ⎕XML '<a =1></a>'
|      ^
      ⎕XML '<a>&#;</a>'
XML error at offset 3 (Line 1 Column 4) - Malformed character entity reference:
|      &#;</a>
DOMAIN ERROR
|      ⎕XML '<a>&#;</a>'
|      ^
      ⎕XML '<a>&amp</a>'
XML error at offset 3 (Line 1 Column 4) - Malformed character entity reference:
|      &amp</a>
DOMAIN ERROR
|      ⎕XML '<a>&amp</a>'
|      ^
      ⎕XML '<a b="1></a>'
XML error at offset 5 (Line 1 Column 6) - Unbalanced quote found: "1></a>
DOMAIN ERROR
|      ⎕XML '<a b="1></a>'
|      ^
      ⎕XML '<a><!-- x</a>'
XML error at offset 3 (Line 1 Column 4) - Unbalanced comment found: <!-- x</a>
DOMAIN ERROR
|      ⎕XML '<a><!-- x</a>'
|      ^
      ⎕XML '<a>',⎕TC[3],'<b>',⎕TC[3],'</c>'
XML error at offset 8 (Line 3 Column 1) - Unexpected end tag found: </c>
DOMAIN ERROR
|      ⎕XML '<a>',⎕TC[3],'<b>',⎕TC[3],'</c>'
|      ^
      ⎕XML '<',(198⍴'n'),'/>'
XML error at offset 0 (Line 1 Column 1) - Tag name too long: ...
DOMAIN ERROR
|      ⎕XML '<',(198⍴'n'),'/>'
|      ^
      ⍴⎕XML '<',(197⍴'n'),'/>'
1 5
      ⎕XML ∊(600⍴⊂'<a>'),600⍴⊂'</a>'
XML error at offset 1500 (Line 1 Column 1501) - XML elements too deeply nested:
|      <a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a>...
DOMAIN ERROR
|      ⎕XML∊(600⍴⊂'<a>'),600⍴⊂'</a>'
|      ^
      ⍴⎕XML ∊(400⍴⊂'<a>'),400⍴⊂'</a>'
400 5
      ⎕XML 2 3⍴0 'a' '' 2 'b' ''
DOMAIN ERROR
|      ⎕XML 2 3⍴0 'a' '' 2 'b' ''
|      ^
      ⎕XML 2 2⍴0 'a' '' ''
LENGTH ERROR
|      ⎕XML 2 2⍴0 'a' '' ''
|      ^
      ⎕XML 1 2 3
DOMAIN ERROR
|      ⎕XML 1 2 3
|      ^
      'whitespace' 'keep' ⎕XML '<a/>'
Invalid setting for whitespace keyword
DOMAIN ERROR
|      'whitespace' 'keep' ⎕XML '<a/>'
|                          ^
      'colour' 'red' ⎕XML '<a/>'
Invalid keyword
DOMAIN ERROR
|      'colour' 'red' ⎕XML '<a/>'
|                     ^
      1 2 ⎕XML '<a/>'
Invalid left argument
DOMAIN ERROR
|      1 2 ⎕XML '<a/>'
|          ^
      ⍝ files: the XML form by extension, UTF-8 with its declaration
      X ⎕EXPORT 'x.xml'
      ⎕IMPORT 'x.xml' 'txt'
<?xml version="1.0" encoding="utf-8"?>
<a>
    x
    <b/>
    y
</a>

      X≡⎕IMPORT 'x.xml'
1
      

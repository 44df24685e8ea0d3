CLEAR WS
      ⍝ plain search: the monadic form finds overlapping matches
      ⎕SS 'banana' 'ana'
2 4
      0 ⎕SS 'banana' 'ana'
2
      (0 1) ⎕SS 'bAnAna' 'a'
2 4 6
      (0 2) ⎕SS 'banana' 'a'
2
      ⎕SS (1 3⍴'abc') 'b'
2
      ⍴⎕SS 'abc' ''
0
      ⍝ one long string in a long text goes the Boyer-Moore-Horspool way
      ⎕SS ((200⍴'xy'),'needle',(50⍴'x'),'NEEDLE') 'needle'
201
      (0 1) ⎕SS ((200⍴'xy'),'needle',(50⍴'x'),'NEEDLE') 'needle'
201 257
      ⍝ several strings: rows of position and string
      ⎕SS 'banana' ('an' 'na')
2 1
3 2
4 1
5 2
      (0 10) ⎕SS 'banana' ('an' 'ana' 'n')
2 1
2 2
      ⎕IO←0
      ⎕SS 'banana' ('an' 'na')
1 0
2 1
3 0
4 1
      ⎕IO←1
      ⍝ replacement, one for all or one per string
      ⎕SS 'banana' 'a' 'o'
bonono
      ⎕SS 'banana' ('an' 'b') ('1' '22')
2211a
      ⎕SS 'banana' ('an' 'b') ('11' '22' '33')
LENGTH ERROR
|      ⎕SS 'banana'('an' 'b')('11' '22' '33')
|      ^
      ⍝ regular expressions: rows of start and length, substrings, templates
      1 ⎕SS 'banana' 'n(a)'
3 2
5 2
      2 ⎕SS 'banana' 'n(a)'
na a  na a
      ⍴¨2 ⎕SS 'banana' 'n(a)'
2  2
      (1 8) ⎕SS 'banana' ('an' 'ana' 'n')
2 2 1
2 3 2
3 1 3
4 2 1
4 3 2
5 1 3
      1 ⎕SS 'bab' 'a' '[\0]'
b[a]b
      1 ⎕SS 'abab' 'a(b)' '\1\\\x'
b\xb\x
      2 ⎕SS 'ab' 'a(x)?(b)'
ab  b
      (1 1) ⎕SS 'ABC abc' 'b'
2 1
6 1
      (1 2) ⎕SS 'abcabc' 'b'
2 1
      ⍝ a pattern whose first match is empty finds nothing
      1 ⎕SS 'abc' 'x*'
      ⍴2 ⎕SS 'abc' 'x'
0
      ⍝ the interpreter's letters are the pattern's letters
      1 ⎕SS 'a∆b⍙c' '\w+'
1 5
      (1 1) ⎕SS '∆⍙' '⍙'
1 1
2 1
      (1 16) ⎕SS ('one',⎕TC[2],'two') '^t'
5 1
      ⍝ errors
      1 ⎕SS 'abc' 'a('
Error in regular expression at position 3: missing closing parenthesis
DOMAIN ERROR
|      1 ⎕SS 'abc' 'a('
|        ^
      1 ⎕SS ((30⍴'a'),'!') '^(a|aa)+$'
Regular expression engine error -47: Exceeded backtracking limit
FILE I/O ERROR
|      1 ⎕SS((30⍴'a'),'!')'^(a|aa)+$'
|        ^
      ⎕SS 'abc'
DOMAIN ERROR
|      ⎕SS 'abc'
|      ^
      ⎕SS 'abc' 1
DOMAIN ERROR
|      ⎕SS 'abc' 1
|      ^
      3 ⎕SS 'abc' 'a'
DOMAIN ERROR
|      3 ⎕SS 'abc' 'a'
|        ^
      'a' ⎕SS 'abc' 'a'
DOMAIN ERROR
|      'a' ⎕SS 'abc' 'a'
|          ^
      (2 2⍴1) ⎕SS 'abc' 'a'
LENGTH ERROR
|      (2 2⍴1)⎕SS 'abc' 'a'
|             ^
      ⎕SS (2 3⍴'abcdef') 'a'
RANK ERROR
|      ⎕SS(2 3⍴'abcdef')'a'
|      ^
      

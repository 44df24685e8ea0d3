CLEAR WS
      ⍝ CSV: numbers with "-" for the high minus, rows ended by CR LF
      M←2 3⍴1 ¯2.5 3 4 5 6
      M ⎕EXPORT 'num.csv'
      ⎕IMPORT 'num.csv' 'txt'
1,-2.5,3
4,5,6

      M≡⎕IMPORT 'num.csv'
1
      ⍝ the extension is read without regard to case; a type overrides it
      M ⎕EXPORT 'NUM.CSV'
      M≡⎕IMPORT 'NUM.CSV'
1
      M ⎕EXPORT 'num.txt' 'tsv'
      ⎕IMPORT 'num.txt'
1 -2.5 3
4 5 6

      M≡⎕IMPORT 'num.txt' 'tsv'
1
      ⍝ integers come back whole; one fraction makes the whole matrix float
      ⎕DR ⎕IMPORT 'num.csv'
3
      (2 2⍴1 2 3 4) ⎕EXPORT 'int.csv'
      ⎕DR ⎕IMPORT 'int.csv'
2
      123456789012 1E¯7 1.5E10 ⎕EXPORT 'big.csv'
      ⎕IMPORT 'big.csv' 'txt'
123456789012,1E-7,15000000000

      ⍝ text cells are quoted, inner quotes doubled, each matrix row one cell
      (2 3⍴'ab"def') ⎕EXPORT 'chars.csv'
      ⎕IMPORT 'chars.csv' 'txt'
"ab"""
"def"

      ⎕IMPORT 'chars.csv'
ab"
def
      ⍝ a nested matrix: numbers, text, and other items as their display
      N←2 2⍴1 'x, y' (2 2⍴⍳4) 2.5
      N ⎕EXPORT 'mixed.csv'
      ⎕IMPORT 'mixed.csv' 'txt'
1,"x, y"
"1 2
3 4",2.5

      R←⎕IMPORT 'mixed.csv'
      ⊃R[1;2] ⋄ ⍴⊃R[2;1] ⋄ R[2;2]
x, y
7
2.5
      N ⎕EXPORT 'mixed.tsv'
      (⎕IMPORT 'mixed.tsv')≡R
1
      ⍝ short rows get empty cells; blank lines at the end add no rows
      ('1,2,3',⎕TC[3],'4,5',⎕TC[3],'6,7,8',⎕TC[3],'  ',⎕TC[3]) ⎕EXPORT 'short.txt'
      S←⎕IMPORT 'short.txt' 'csv'
      ⍴S ⋄ (⊂'')≡S[2;3] ⋄ S[3;3]
3 3
1
8
      ⍝ tabs separate cells in tab-separated text and are blanks in CSV
      ('1',(⎕UCS 9),'2') ⎕EXPORT 'tab.txt'
      ⍴⎕IMPORT 'tab.txt' 'tsv'
1 2
      ⍴⎕IMPORT 'tab.txt' 'csv'
1 1
      ⍝ a quoted cell holds separators and line ends; "1e" is text
      ('"a,b",1e,"c',⎕TC[3],'d"') ⎕EXPORT 'quoted.txt'
      Q←⎕IMPORT 'quoted.txt' 'csv'
      ⊃Q[1;1] ⋄ ⊃Q[1;2] ⋄ ⍴⊃Q[1;3]
a,b
1e
3
      ⍝ an empty file is one empty cell
      '' ⎕EXPORT 'empty.txt'
      E←⎕IMPORT 'empty.txt' 'csv'
      ⍴E ⋄ ⍴↑E
1 1
0
      ⍝ errors
      ('"a"x,1') ⎕EXPORT 'bad.txt'
      ⎕IMPORT 'bad.txt' 'csv'
Invalid CSV file, quoted string not followed by comma or end-of-line
DATA DAMAGED
|      ⎕IMPORT 'bad.txt' 'csv'
|      ^
      (2 2 2⍴1) ⎕EXPORT 'cube.csv'
CSV format cannot represent arrays of more than 2 dimensions
RANK ERROR
|      (2 2 2⍴1)⎕EXPORT 'cube.csv'
|               ^
      1 ⎕EXPORT 'nodot'
Unknown file type
DOMAIN ERROR
|      1 ⎕EXPORT 'nodot'
|        ^
      1 ⎕EXPORT 'a.doc'
Unknown file type
DOMAIN ERROR
|      1 ⎕EXPORT 'a.doc'
|        ^
      1 ⎕EXPORT 'a' 'abcdefghi'
Unknown file type
DOMAIN ERROR
|      1 ⎕EXPORT 'a' 'abcdefghi'
|        ^
      1 ⎕EXPORT 'a' ''
DOMAIN ERROR
|      1 ⎕EXPORT 'a' ''
|        ^
      1 ⎕EXPORT 'a' 'csv' 'x'
LENGTH ERROR
|      1 ⎕EXPORT 'a' 'csv' 'x'
|        ^
      1 ⎕EXPORT 1 2
DOMAIN ERROR
|      1 ⎕EXPORT 1 2
|        ^
      ⎕IMPORT 'missing.csv'
No such file or directory
FILE I/O ERROR
|      ⎕IMPORT 'missing.csv'
|      ^
      ⍝ plain text: a matrix as its display rows, UTF-16 with its mark
      (2 3⍴⍳6) ⎕EXPORT 'grid.txt'
      ⍴⎕IMPORT 'grid.txt'
12
      (2 3⍴⍳6) ⎕EXPORT 'grid' 'utf16'
      ⎕UCS 4↑⎕IMPORT 'grid' 'txt'
49 32 50 32
      (⎕IMPORT 'grid' 'utf-16')≡⎕IMPORT 'grid.txt'
1
      'A⍳∆é' ⎕EXPORT 'apl.utf8'
      ⎕UCS ⎕IMPORT 'apl.utf8' 'txt'
65 226 9054 9033 226 8804 8593 9500 9053
      ⎕IMPORT 'apl.utf8'
A⍳∆é
      ('a',⎕TC[2],'b',⎕TC[3],'c') ⎕EXPORT 'lines.txt'
      ⎕UCS ⎕IMPORT 'lines.txt' 'utf8'
97 13 98 10 99
      

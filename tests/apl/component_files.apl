CLEAR WS
      ⍝ a new file is tied with the first free number and holds nothing
      'book' ⎕FCREATE 0
1
      ⎕FSIZE 1
1 1 1536 0 0
      ⍝ creating a file that exists fails and makes no tie
      'book' ⎕FCREATE 2
File exists
FILE I/O ERROR
|      'book' ⎕FCREATE 2
|             ^
      ⎕FNUMS
1
      ⎕FERROR
File exists
      ⍝ values of every kind come back as they went in
      (⍳3) ⎕FAPPEND 1
1
      ('abc' (2 2⍴1.5 2 3 4)) ⎕FAPPEND 1
2
      (1 0 1) ⎕FAPPEND 1
3
      ⎕FREAD 1 2
abc   1.5 2
|      3   4
      (⎕FREAD 1 2)≡'abc' (2 2⍴1.5 2 3 4)
1
      ⎕FREAD 1 3
1 0 1
      ⍝ one above the last appends; further is not in the file
      'four' ⎕FREPLACE 1 4

      ⎕FREAD 1 4
four
      'x' ⎕FREPLACE 1 9
COMPONENT NOT IN FILE
|      'x' ⎕FREPLACE 1 9
|          ^
      ⎕FREAD 1 0
DOMAIN ERROR
|      ⎕FREAD 1 0
|      ^
      ⎕FREAD 1 5
COMPONENT NOT IN FILE
|      ⎕FREAD 1 5
|      ^
      ⍝ the tie's pass number must be given
      ⎕FREAD 1 1 7
UNAUTHORIZED FILE ACCESS
|      ⎕FREAD 1 1 7
|      ^
      ⍝ dropping from the front keeps the numbers
      ⎕FDROP 1 1

      ⎕FSIZE 1
2 5 3584 0 256
      'five' ⎕FAPPEND 1
5
      ⎕FREAD 1 1
COMPONENT NOT IN FILE
|      ⎕FREAD 1 1
|      ^
      ⎕FDROP 1 ¯1

      ⎕FSIZE 1
2 5 3584 0 256
      ⎕FDROP 1 9
COMPONENT NOT IN FILE
|      ⎕FDROP 1 9
|      ^
      ⍝ a directory that outgrows its block moves, every entry kept
      T←1
      ∇Z←ADD N
[1] Z←N ⎕FAPPEND T
[2] ∇
      ∇Z←GET N
[1] Z←⎕FREAD T N
[2] ∇
      ⍴ADD¨⍳30
30
      ⎕FSIZE 1
2 35 18944 0 0
      (⍳30)≡GET¨4+⍳30
1
      ⎕FREAD 1 2
abc   1.5 2
|      3   4
      ⎕FRDCI 1 2
~512 1000 \d+
      ⎕FRDAC 1
      ⍴⎕FRDAC 1
0 3
      ⍝ a size limit below the bytes in use refuses every write
      1024 ⎕FRESIZE 1

      (⍳100) ⎕FAPPEND 1
FILE ALLOCATION EXCEEDED
|      (⍳100)⎕FAPPEND 1
|            ^
      0 ⎕FRESIZE 1

      ⍝ ties by name, duplicates, renames and erasures
      ⎕FNAMES
book
      'copy' ⎕FDUP 1

      ⍝ ⎕FUNTIE gives a 0-by-0 Boolean matrix, whether the ties were known or not
      R←⎕FUNTIE 1 77 ⋄ (⍴R),⎕DR R
0 0 1
      R←⎕FUNTIE ⍬ ⋄ (⍴R),⎕DR R
0 0 1
      'copy' ⎕FSTIE 5

      ⎕FREAD 5 4
four
      ⎕FSIZE 5
2 35 18944 0 0
      'moved' ⎕FRENAME 5

      ⎕FNAMES
moved
      ⎕FLIB ''
book
moved
      ⎕FHOLD 5

      ⎕FHOLD ⍬

      'book' ⎕FERASE 5
File name does not match tie number
FILE I/O ERROR
|      'book' ⎕FERASE 5
|             ^
      'moved' ⎕FERASE 5

      ⎕FNUMS

      ⎕FERASE 'book'

      ⍴⎕FLIB ''
0 0
      ⎕FTIE 1
VALENCE ERROR
|      ⎕FTIE 1
|      ^
      'book' ⎕FTIE 0
FILE NOT IN SYSTEM
|      'book' ⎕FTIE 0
|             ^
      ⍝ damaged files give DATA DAMAGED, never a wrong value
      T←'f' ⎕FCREATE 0
      ⍴ADD¨⍳30
30
      ⍝ the stored array's type byte damaged: the file answers DATA DAMAGED
      ⍴⎕HOST 'printf ''\377'' | dd of=f.aqf bs=1 seek=1804 conv=notrunc 2>/dev/null'
0
      ⎕FREAD T 1
DATA DAMAGED
|      ⎕FREAD T 1
|      ^
      ⎕FREAD T 2
2
      ⍝ the stored array's length damaged
      ⍴⎕HOST 'printf ''\377'' | dd of=f.aqf bs=1 seek=2313 conv=notrunc 2>/dev/null'
0
      ⎕FREAD T 2
DATA DAMAGED
|      ⎕FREAD T 2
|      ^
      ⎕FREAD T 3
3
      ⎕FUNTIE T
      ⍝ the master directory damaged: the tie is refused and not made
      ⍴⎕HOST 'printf ''X'' | dd of=f.aqf bs=1 seek=0 conv=notrunc 2>/dev/null'
0
      'f' ⎕FTIE 0
DATA DAMAGED
|      'f' ⎕FTIE 0
|          ^
      ⎕FNUMS

      

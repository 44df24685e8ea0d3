CLEAR WS
      ⍝ access matrices: a row of user, access word and pass number
      T←'acc' ⎕FCREATE 0
      (⍳3) ⎕FAPPEND T
1
      (2 3⍴1000 ¯1 0 0 1 5) ⎕FSTAC T

      ⎕FRDAC T
1000 ¯1 0
   0  1 5
      ⍝ the owner with pass number 0 keeps every right; others need a row
      ⎕FREAD T 1
1 2 3
      (1000 ¯1 0) ⎕FSTAC T

      ⍴⎕FRDAC T
1 3
      (1 2⍴1) ⎕FSTAC T
DOMAIN ERROR
|      (1 2⍴1)⎕FSTAC T
|             ^
      (1 4⍴1) ⎕FSTAC T
DOMAIN ERROR
|      (1 4⍴1)⎕FSTAC T
|             ^
      ⎕FUNTIE T
      ⍝ ⎕FWRITE: 0 appends, a number replaces, a fraction inserts after its whole part
      T←'w' ⎕FCREATE 0
      'a' ⎕FWRITE T 0

      'c' ⎕FWRITE T 0

      'b' ⎕FWRITE T 1.5

      ⎕FREAD¨T,¨⍳3
abc
      'B' ⎕FWRITE T 2

      ⎕FREAD T 2
B
      'x' ⎕FWRITE T 9
COMPONENT NOT IN FILE
|      'x' ⎕FWRITE T 9
|          ^
      'x' ⎕FWRITE T 1 7
UNAUTHORIZED FILE ACCESS
|      'x' ⎕FWRITE T 1 7
|          ^
      ⎕FUNTIE T
      
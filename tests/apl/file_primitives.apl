CLEAR WS
      ⍝ the file primitives reach numbered files in the library's container (aplsfile.afl)
      ⍝ ⍇ with one left number: the selectors 0 and 4, and any above 7, name no query
      0⍇1
NONCE ERROR
|      0⍇1
|       ^
      4⍇1
NONCE ERROR
|      4⍇1
|       ^
      8⍇1
NONCE ERROR
|      8⍇1
|       ^
      ⍝ the left argument is parsed first: a negative number is a DOMAIN ERROR
      ¯1⍇1
DOMAIN ERROR
|      ¯1⍇1
|        ^
      ⍝ no container yet: nothing to read or ask about
      1⍇1
FILE NOT IN SYSTEM
|      1⍇1
|       ^
      ⍇1 1
FILE NOT IN SYSTEM
|      ⍇1 1
|      ^
      ⍝ several left numbers: as many as on the right, before any other check
      1 0⍇1 0 0
LENGTH ERROR
|      1 0⍇1 0 0
|         ^
      0 0⍇1 0 0
LENGTH ERROR
|      0 0⍇1 0 0
|         ^
      ¯1 0⍇1 0 0
DOMAIN ERROR
|      ¯1 0⍇1 0 0
|          ^
      ⍝ the first nonzero, the right component 0, the second 0 or 64
      0 0⍇1 0
DOMAIN ERROR
|      0 0⍇1 0
|         ^
      1 0⍇1 1
DOMAIN ERROR
|      1 0⍇1 1
|         ^
      1 5⍇1 0
DOMAIN ERROR
|      1 5⍇1 0
|         ^
      ⍝ ⍐: one left number is the mode 0, 1 or 2
      3⍐1 1
DOMAIN ERROR
|      3⍐1 1
|       ^
      ¯1⍐1 1
DOMAIN ERROR
|      ¯1⍐1 1
|        ^
      1 5⍐1 1
DOMAIN ERROR
|      1 5⍐1 1
|         ^
      3 0⍐1 1
DOMAIN ERROR
|      3 0⍐1 1
|         ^
      ⍝ a right tie of 0, a negative number or a component with a fraction
      1⍐0 1
DOMAIN ERROR
|      1⍐0 1
|       ^
      1⍐¯1
DOMAIN ERROR
|      1⍐¯1
|       ^
      1⍐1 ¯1
DOMAIN ERROR
|      1⍐1 ¯1
|       ^
      1⍐1 1.5
DOMAIN ERROR
|      1⍐1 1.5
|       ^
      1⍐1.5
DOMAIN ERROR
|      1⍐1.5
|       ^
      ⍝ one to four numbers, at most a vector, not nested, not characters
      1⍐1 2 3 4 5
LENGTH ERROR
|      1⍐1 2 3 4 5
|       ^
      1⍐''
LENGTH ERROR
|      1⍐''
|       ^
      1⍐2 2⍴1
RANK ERROR
|      1⍐2 2⍴1
|       ^
      1⍐⊂1 2
DOMAIN ERROR
|      1⍐⊂1 2
|       ^
      1⍐'A'
DOMAIN ERROR
|      1⍐'A'
|       ^
      'A'⍐1
DOMAIN ERROR
|      'A'⍐1
|         ^
      ''⍇1
LENGTH ERROR
|      ''⍇1
|        ^
      0⍇[1 2]1
DOMAIN ERROR
|      0⍇[1 2]1
|       ^
      ⍝ writing creates the container and the file; component 0 appends
      'abc' ⍈ 1 0

      (⍳5) ⍈ 1 0

      (2 2⍴1.5) ⍈ 1

      ⍇ 1 0
1.5 1.5
1.5 1.5
      ⍇ 1 1
abc
      ⍝ a component number with a fraction inserts after its whole part
      'ins' ⍈ 1 1.5

      ⍇ 1 2
ins
      ⍇ 1 3
1 2 3 4 5
      'x' ⍈ 1 9
COMPONENT NOT IN FILE
|      'x'⍈1 9
|         ^
      ⍇ 1 9
COMPONENT NOT IN FILE
|      ⍇1 9
|      ^
      ⍝ one above the last appends, 1 to the last replace
      'five' ⍈ 1 5

      'one' ⍈ 1 1

      ⍇ 1 1
one
      1 ⍇ 1
5
      5 ⍇ 0
1
      ⍝ a file's 9 values, the user's 8, a component's 6: the stamps vary
      (⊂1 2 3 4 9)⌷2 ⍇ 1
1 0 2560 5 56
      (⊂1 4 5)⌷2 ⍇ 0
1000 2147483647 1
      (⊂1 2 3 6)⌷3 ⍇ 1 2
1 2 1000 512
      ⍝ holds: 1 done; the hold information before a change
      1 ⍐ 1 2
1
      6 ⍇ 1
1 0 0
      7 ⍇ 1 2
2 1000 1
      1 0 ⍐ 1 2
2 1000 1
      0 ⍐ 1 2
1
      7 ⍇ 1 2
2 0 0
      ⍝ the whole file: not while a component is held
      1 ⍐ 1 2
1
      2 ⍐ 1
0
      0 ⍐ 1 2
1
      2 ⍐ 1
1
      6 ⍇ 1
0 1000 2
      0 ⍐ 1
1
      ⍝ delete: component 0 is the last
      ⍗ 1 0
1
      1 ⍇ 1
4
      ⍗ 1 9
COMPONENT NOT IN FILE
|      ⍗1 9
|      ^
      ⍝ the pass number must be the file's
      ⍇ 1 1 0 7
FILE LOCKED
|      ⍇1 1 0 7
|      ^
      'p' ⍈ 2 0 0 7

      ⍇ 2 1 0 7
p
      ⍇ 2 1
FILE LOCKED
|      ⍇2 1
|      ^
      ⍝ size limits: the old value comes back; a full file refuses
      ⍐ 2 512 0 7
0
      ⍐ 2 700 0 7
512
      'too big for the limit' ⍈ 2 0 0 7
FILE ALLOCATION EXCEEDED
|      'too big for the limit'⍈2 0 0 7
|                             ^
      ⍐ 2 0 0 7
700
      ⍐ 0 4096
0
      ⍐ 0 0
4096
      ⍝ access: the owner's word lacks the erase bit until a matrix gives it
      (2 0 0 7) ⍗ 2 0 0 7
UNAUTHORIZED FILE ACCESS
|      (2 0 0 7)⍗2 0 0 7
|               ^
      ⍇ ¯2 0 0 7
1000 ¯65
   0   0
      (1 2⍴1000 ¯1) ⍈ ¯2 0 0 7

      ⍇ ¯2 0 0 7
1000 ¯1
   0  0
      ⍇ ¯2 1 0 7
DOMAIN ERROR
|      ⍇¯2 1 0 7
|      ^
      (2 3⍴1) ⍈ ¯2 0 0 7
DOMAIN ERROR
|      (2 3⍴1)⍈¯2 0 0 7
|             ^
      ⍝ renumber 2 as 3 with pass number 8; 64 replaces an existing file
      (3 0 0 8) ⍇ 2 0 0 7
1
      5 ⍇ 0
1 3
      (1 0 0 8) ⍇ 3 0 0 8
FILE IN EXISTENCE
|      (1 0 0 8)⍇3 0 0 8
|               ^
      (1 2⍴1000 ¯1) ⍈ ¯4 0 0 8

      (4 64 0 8) ⍇ 3 0 0 8
1
      5 ⍇ 0
1 4
      ⍝ erase needs the same user on both sides
      (2 0 1001 8) ⍗ 3 0 0 8
UNAUTHORIZED FILE ACCESS
|      (2 0 1001 8)⍗3 0 0 8
|                  ^
      (4 0 0 8) ⍗ 4 0 0 8
1
      5 ⍇ 0
1
      ⍝ another user's file table does not exist
      ⍇ 1 1 1001
UNAUTHORIZED FILE ACCESS
|      ⍇1 1 1001
|      ^
      ⍝ logical units: 1000 selects them
      ⍇[1000] 1 24
1000 6000 0 6000
      ⍇[1000] 1 5
NONCE ERROR
|      ⍇[1000]1 5
|      ^
      ⍇[1000] 0 1
NONCE ERROR
|      ⍇[1000]0 1
|      ^
      ⍇[1000] 22 1
NONCE ERROR
|      ⍇[1000]22 1
|      ^
      ⍇[1000] 7 25 2
No such file or directory
      ⍇[1000] 7 24 2
NONCE ERROR
|      ⍇[1000]7 24 2
|      ^
      'text' ⍈[1000] 6 1

      ⍇[1000] 6 0
text
      ⍝ unit 1 code 23 keeps the user number the engine started with
      1000 ⍈[1000] 1 23

      1001 ⍈[1000] 1 23
UNAUTHORIZED FILE ACCESS
|      1001⍈[1000]1 23
|          ^
      (,1) ⍈[1000] 1 23
UNAUTHORIZED FILE ACCESS
|      (,1)⍈[1000]1 23
|          ^
      ⍇ 1 1
one
      1⍐[1000]1 1
NONCE ERROR
|      1⍐[1000]1 1
|       ^
      ⍐[1000]1 1
NONCE ERROR
|      ⍐[1000]1 1
|      ^
      
CLEAR WS
      ⍝ each conversion code: the bytes written, and whether they read back as written
      ∇R←C RT D;T
[1] T←'rt' ⎕NCREATE 0
[2] X←D ⎕NAPPEND T C
[3] R←(¯1+⎕AV⍳⎕NREAD T,0,(⎕NSIZE T),0)(D≡⎕NREAD T,C,(⍴D),0)
[4] X←⎕NUNTIE T
[5] ∇
      0 RT 'Az'
97 250  1
      82 RT 'Az'
97 250  1
      4 RT 'Az⍴'
65 122 189  1
      8 RT 'a⍴'
97 226 141 180  1
      5 RT 'a⍴'
97 0 116 35  1
      ¯5 RT 'a⍴'
0 97 35 116  1
      162 RT 'a⍴'
97 0 116 35  1
      ¯162 RT 'a⍴'
0 97 35 116  1
      163 RT 0 1 32767
0 0 1 0 255 127  1
      ¯163 RT 0 1 32767
0 0 0 1 127 255  1
      2 RT ¯1 2147483647
255 255 255 255 255 255 255 127  1
      ¯2 RT ¯1 2147483647
255 255 255 255 127 255 255 255  1
      323 RT ¯2147483648 1
0 0 0 128 1 0 0 0  1
      ¯323 RT ¯2147483648 1
128 0 0 0 0 0 0 1  1
      7 RT ¯1 256
255 255 255 255 255 255 255 255 0 1 0 0 0 0 0 0  1
      ¯7 RT ¯1 256
255 255 255 255 255 255 255 255 0 0 0 0 0 0 1 0  1
      643 RT 1 2
1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0  1
      ¯643 RT 1 2
0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 2  1
      6 RT 1.5 ¯2
0 0 192 63 0 0 0 192  1
      ¯6 RT 1.5 ¯2
63 192 0 0 192 0 0 0  1
      325 RT ,0.25
0 0 128 62  1
      ¯325 RT ,0.25
62 128 0 0  1
      3 RT 0.1 ¯1
154 153 153 153 153 153 185 63 0 0 0 0 0 0 240 191  1
      ¯3 RT 0.1 ¯1
63 185 153 153 153 153 153 154 191 240 0 0 0 0 0 0  1
      645 RT ,2.5
0 0 0 0 0 0 4 64  1
      ¯645 RT ,2.5
64 4 0 0 0 0 0 0  1
      1 RT 1 0 1 1 0 0 0 0 1
176 128  1
      ¯1 RT 1 0 1 1 0 0 0 0 1
176 128  1
      3 RT 1 0 1
0 0 0 0 0 0 240 63 0 0 0 0 0 0 0 0 0 0 0 0 0 0 240 63  1
      2 RT 1 0 1
1 0 0 0 0 0 0 0 1 0 0 0  1
      1 RT 0 1 1.0
96  1
      163 RT ,1
1 0  1
      ⍝ ties: the first free number, a duplicate refused, names in table order
      'a.bin' ⎕NCREATE 0
1
      'a.bin' ⎕NCREATE 1
Duplicate tie number
FILE I/O ERROR
|      'a.bin' ⎕NCREATE 1
|              ^
      ⎕NERROR
Duplicate tie number
      'b.bin' ⎕NCREATE 5

      'a.bin' ⎕NTIE 0
6
      ⎕NNUMS
1 5 6
      1↑⍴⎕NNAMES
3
      ⎕NUNTIE 6 99

      ⎕NNUMS
1 5
      ⍝ reading: counts and offsets, what remains, too little data
      (⍳10) ⎕NAPPEND 1 163

      ⎕NSIZE 1
20
      ⎕NREAD 1 2 3 0
131073 262147 393221
      ⎕NREAD 1 163
7 8 9 10
      ⎕NREAD 1 163 1 18
10
      ⎕NREAD 1 2 3 10
Insufficient data available
FILE I/O ERROR
|      ⎕NREAD 1 2 3 10
|      ^
      ⎕NREAD 1 2 1 18
Insufficient data available
FILE I/O ERROR
|      ⎕NREAD 1 2 1 18
|      ^
      ⎕NREAD 1 2 1 20
Insufficient data available
FILE I/O ERROR
|      ⎕NREAD 1 2 1 20
|      ^
      ⎕NREAD 1 2 1 19
Insufficient data available
FILE I/O ERROR
|      ⎕NREAD 1 2 1 19
|      ^
      ⎕NREAD 1 163 1 2
2
      ⎕NREAD 1 2
262147 393221 524295 655369
      ⍝ a failed read leaves the position where it was
      ⎕NREAD 1 163 1
Insufficient data available
FILE I/O ERROR
|      ⎕NREAD 1 163 1
|      ^
      ⍝ bits and bytes of Booleans; unsigned 16-bit values
      255 128 ⎕NREPLACE 1 0 163

      ⎕NREAD 1 11 1 0
1 1 1 1 1 1 1 1
      ⎕NREAD 1 1 8 0
1 1 1 1 1 1 1 1
      ⎕NREAD 1 163 1 0
255
      ⍝ conversions that do not fit write nothing
      2 ⎕NAPPEND 1 1
DOMAIN ERROR
|      2 ⎕NAPPEND 1 1
|        ^
      32768 ⎕NAPPEND 1 163
DOMAIN ERROR
|      32768 ⎕NAPPEND 1 163
|            ^
      2.5 ⎕NAPPEND 1 2
DOMAIN ERROR
|      2.5 ⎕NAPPEND 1 2
|          ^
      1E39 ⎕NAPPEND 1 6
DOMAIN ERROR
|      1E39 ⎕NAPPEND 1 6
|           ^
      'a' ⎕NAPPEND 1 2
DOMAIN ERROR
|      'a' ⎕NAPPEND 1 2
|          ^
      1 2 ⎕NAPPEND 1 0
DOMAIN ERROR
|      1 2 ⎕NAPPEND 1 0
|          ^
      ⎕NSIZE 1
20
      ⍝ a code outside the table
      ⎕NREAD 1 9
DOMAIN ERROR
|      ⎕NREAD 1 9
|      ^
      'a' ⎕NAPPEND 1 ¯646
DOMAIN ERROR
|      'a' ⎕NAPPEND 1 ¯646
|          ^
      ⍝ argument errors
      ⎕NREAD 1 0 ¯1
DOMAIN ERROR
|      ⎕NREAD 1 0 ¯1
|      ^
      ⎕NREAD 2 2⍴1
RANK ERROR
|      ⎕NREAD 2 2⍴1
|      ^
      ⎕NREAD 1 0 1 1 1
LENGTH ERROR
|      ⎕NREAD 1 0 1 1 1
|      ^
      ⎕NREAD 0
DOMAIN ERROR
|      ⎕NREAD 0
|      ^
      '' ⎕NTIE 0
DOMAIN ERROR
|      '' ⎕NTIE 0
|         ^
      5 ⎕NTIE 0
DOMAIN ERROR
|      5 ⎕NTIE 0
|        ^
      'a.bin' ⎕NTIE 0 7
DOMAIN ERROR
|      'a.bin' ⎕NTIE 0 7
|              ^
      ⍝ writing at an offset, replacing, resizing
      'xyz' ⎕NWRITE 1 0 0

      ⎕NREAD 1 0 3 0
xyz
      10 ⎕NRESIZE 1

      ⎕NSIZE 1
10
      12 ⎕NRESIZE 1

      ⎕NREAD 1 0 2 10

      ⍝ a read-only tie
      'a.bin' ⎕NTIE 7 0

      'q' ⎕NAPPEND 7
File open for reading only
FILE I/O ERROR
|      'q' ⎕NAPPEND 7
|          ^
      ⎕NERROR
File open for reading only
      4 ⎕NRESIZE 7
Resize not allowed - file open for reading only
FILE I/O ERROR
|      4 ⎕NRESIZE 7
|        ^
      ⎕NLOCK 7 2 1 0 0
Bad file descriptor
FILE I/O ERROR
|      ⎕NLOCK 7 2 1 0 0
|      ^
      ⍝ NCREATE empties a file that exists
      ⎕NUNTIE 1 5 7

      'a.bin' ⎕NCREATE 1

      ⎕NSIZE 1
0
      ⍝ rename by tie and by name; erase
      'c.bin' ⎕NRENAME 1

      ⎕NNAMES≡(⍴⎕NNAMES)⍴⎕NNAMES
1
      'x' ⎕NAPPEND 1

      'd.bin' ⎕NRENAME 'c.bin'

      ⎕NSIZE 1
1
      'e.bin' ⎕NERASE 1
File name does not match tie number
FILE I/O ERROR
|      'e.bin' ⎕NERASE 1
|              ^
      ⎕NERROR
File name does not match tie number
      ⎕NERASE 'c.bin'
No such file or directory
FILE I/O ERROR
|      ⎕NERASE 'c.bin'
|      ^
      ⎕NERROR
No such file or directory
      'd.bin' ⎕NERASE 1

      ⎕NNUMS

      'd.bin' ⎕NTIE 1
No such file or directory
FILE I/O ERROR
|      'd.bin' ⎕NTIE 1
|              ^
      ⎕NTYPE 'b.bin'

      ⍝ locks: shared locks admit each other, an exclusive one admits none
      'l.bin' ⎕NCREATE 1

      'l.bin' ⎕NTIE 2

      ⎕NLOCK 1 1 10 0

      ⎕NLOCK 2 1 10 5

      ⎕NLOCK 2 2 10 5 0
File segment locked by another user
FILE I/O ERROR
|      ⎕NLOCK 2 2 10 5 0
|      ^
      ⎕NERROR
File segment locked by another user
      ⎕NLOCK 1 0 10 0

      ⎕NLOCK 2 2 10 5 0

      ⎕NLOCK 1 2 1 20 0

      ⍝ a lock held elsewhere is waited for up to the time-out
      ⎕NLOCK 1 2 5 10 300
File segment locked by another user
FILE I/O ERROR
|      ⎕NLOCK 1 2 5 10 300
|      ^
      ⎕NLOCK 1 2 0
DOMAIN ERROR
|      ⎕NLOCK 1 2 0
|      ^
      ⎕NLOCK 1 3
DOMAIN ERROR
|      ⎕NLOCK 1 3
|      ^
      ⍝ another process sees the locks at once, and their end with the tie
      ⎕NUNTIE ⎕NNUMS

      'k.bin' ⎕NCREATE 1

      ⎕NLOCK 1 2 10 0

      S←'printf ''%s\n'' "''k.bin'' ⎕NTIE 1" "⎕NLOCK 1 1 10 5 0" "⎕NLOCK 1 1 10 20 0"'
      S←S,' | /proc/$PPID/exe -preferences /dev/null -xrm ''*library10: .'' -stdin -stdout'
      ⎕HOST S
CLEAR WS
|      'k.bin' ⎕NTIE 1

|      ⎕NLOCK 1 1 10 5 0
File segment locked by another user
FILE I/O ERROR
|      ⎕NLOCK 1 1 10 5 0
|      ^
|      ⎕NLOCK 1 1 10 20 0


      ⎕NUNTIE 1

      ⎕HOST S
CLEAR WS
|      'k.bin' ⎕NTIE 1

|      ⎕NLOCK 1 1 10 5 0

|      ⎕NLOCK 1 1 10 20 0


      

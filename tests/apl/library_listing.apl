CLEAR WS
      ⍝ ⎕LIB lists every file of a library's folder, ⎕FLIB only the component files
      ⍴⎕HOST 'mkdir -p sub/empty && touch sub/notes.txt'
0
      T←'sub/first.aqf' ⎕FCREATE 0
      T←'sub/second.aqf' ⎕FCREATE 0
      ⎕LIB 'sub'
empty
first.aqf
notes.txt
second.aqf
      ⎕FLIB 'sub'
first
second
      ⍴⎕LIB 'sub/'
4 10
      ⍴⎕LIB 'sub/empty'
0 0
      1 2 ⎕LIB 'sub'
empty
first.aqf
notes.txt
second.aqf
      ⍴⎕LIB 'sub/first.aqf'
Not a directory
FILE I/O ERROR
|      ⍴⎕LIB 'sub/first.aqf'
|       ^
      ⎕LIB ¯1
DOMAIN ERROR
|      ⎕LIB ¯1
|      ^
      ⎕LIB 2 2⍴'ab'
RANK ERROR
|      ⎕LIB 2 2⍴'ab'
|      ^
      ⎕LIB 300⍴'a'
LENGTH ERROR
|      ⎕LIB 300⍴'a'
|      ^
      ⎕LIB 'no such folder'
No such file or directory
FILE I/O ERROR
|      ⎕LIB 'no such folder'
|      ^
      ⍝ ⎕SI is what )SI shows, as one vector
      ⍴⎕SI
0
      ∇Z←INNER
[1] Z←⎕SI
[2] ∇
      ∇Z←OUTER
[1] Z←INNER
[2] ∇
      OUTER
INNER[1]
OUTER[1]
      )SI
      ⍴OUTER
33
      
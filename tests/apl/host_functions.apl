CLEAR WS
      ⍝ ⎕AI: seven counts, the fifth always 700; the times vary
      ⍴⎕AI
7
      ⎕AI[5]
700
      ∧/0≤⎕AI
1
      ⍝ ⎕DL answers the seconds it waited
      (⎕DL 0)<0.1
1
      (⎕DL 0.1)≥0.1
1
      ⎕DL ¯1
DOMAIN ERROR
|      ⎕DL ¯1
|      ^
      ⎕DL 1 2
RANK ERROR
|      ⎕DL 1 2
|      ^
      ⎕DL 'a'
DOMAIN ERROR
|      ⎕DL 'a'
|      ^
      1 ⎕DL 2
VALENCE ERROR
|      1 ⎕DL 2
|        ^
      ⍝ ⎕HOST: a command's output as text, lines ended by carriage returns
      ⎕HOST ''
WINDOWS
      ⍴⎕HOST ''
7
      ⍴⎕HOST 'printf abc'
3
      ⎕HOST 'printf ''a\nb\n'''
a
b
      ⍴⎕HOST 'printf ''a\nb\n'''
3
      ⎕HOST '↓echo down'
down
      ⍴⎕HOST 'cat'
0
      ⍝ a command quiet for longer than its time-out is ended; its output stays
      1 ⎕HOST 'echo early; sleep 5'
early
      ¯1 ⎕HOST 'x'
DOMAIN ERROR
|      ¯1 ⎕HOST 'x'
|         ^
      1 2 ⎕HOST 'x'
RANK ERROR
|      1 2 ⎕HOST 'x'
|          ^
      2.5 ⎕HOST 'x'
DOMAIN ERROR
|      2.5 ⎕HOST 'x'
|          ^
      ⎕HOST 2 2⍴'ab'
RANK ERROR
|      ⎕HOST 2 2⍴'ab'
|      ^
      ⎕HOST 5
DOMAIN ERROR
|      ⎕HOST 5
|      ^
      ⍝ the front end's session services check their arguments before asking it
      ⎕PFKEY 'a'
DOMAIN ERROR
|      ⎕PFKEY 'a'
|      ^
      ⎕PFKEY 1 2
RANK ERROR
|      ⎕PFKEY 1 2
|      ^
      ⎕PFKEY 1.5
DOMAIN ERROR
|      ⎕PFKEY 1.5
|      ^
      'abc' ⎕PFKEY 2 2⍴1
RANK ERROR
|      'abc' ⎕PFKEY 2 2⍴1
|            ^
      ⎕HC 'x'
DOMAIN ERROR
|      ⎕HC 'x'
|      ^
      ⎕HC 1 2
RANK ERROR
|      ⎕HC 1 2
|      ^
      3 ⎕EDIT 'F'
DOMAIN ERROR
|      3 ⎕EDIT 'F'
|        ^
      ¯1 ⎕EDIT 'F'
DOMAIN ERROR
|      ¯1 ⎕EDIT 'F'
|         ^
      'a' ⎕EDIT 'F'
DOMAIN ERROR
|      'a' ⎕EDIT 'F'
|          ^
      1 2 ⎕EDIT 'F'
RANK ERROR
|      1 2 ⎕EDIT 'F'
|          ^
      ⎕EDIT 5
DOMAIN ERROR
|      ⎕EDIT 5
|      ^
      ⎕EDIT 2 2⍴'ab'
RANK ERROR
|      ⎕EDIT 2 2⍴'ab'
|      ^
      ⎕CHART 'abc'
DOMAIN ERROR
|      ⎕CHART 'abc'
|      ^
      ⎕CHART 5
DOMAIN ERROR
|      ⎕CHART 5
|      ^
      ⍝ HOST shows the output in the session
      )HOST
IS WINDOWS
      )HOST echo from host
from host
      )HOST mkdir lib; touch lib/b.aws lib/a.aws lib/c.txt lib/twelve_chars.aws lib/.aws

      ⍝ LIB lists a folder's workspaces, sorted, in columns of 12
      )LIB lib
a           b           twelve_chars
      )LIB lib/
a           b           twelve_chars
      )LIB missing/
IO ERROR: No such file or directory
      

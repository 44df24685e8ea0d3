CLEAR WS
      ⍝ ⎕CC writes text to the session; its result is not shown
      ⎕CC 'abc'
abc
      ⎕CC ''
      X←⎕CC 'de'
de
      ⍴X
0
      ⍝ numeric codes go to the front end in order: 5 is a new line
      ⎕CC 5 5


      ⎕CC 50⍴3
      ⎕CC 0 1 2 5

      ⎕CC 20
0 0 0
      ⎕CC 3 20 ¯9
0 0 0
      ⍝ bad codes and arguments
      ⎕CC 51⍴3
LENGTH ERROR
|      ⎕CC 51⍴3
|      ^
      ⎕CC ¯2
DOMAIN ERROR
|      ⎕CC ¯2
|      ^
      ⎕CC 0 5
LENGTH ERROR
|      ⎕CC 0 5
|      ^
      ⎕CC 2 2⍴5
RANK ERROR
|      ⎕CC 2 2⍴5
|      ^
      ⎕CC 2 2⍴'ab'
RANK ERROR
|      ⎕CC 2 2⍴'ab'
|      ^
      ⎕CC 1.5
DOMAIN ERROR
|      ⎕CC 1.5
|      ^
      ⍝ ⎕CONF items 0 to 4 give back their argument
      ⍴0 ⎕CONF 128⍴⎕AV
128
      2 ⎕CONF 127⍴'a'
LENGTH ERROR
|      2 ⎕CONF 127⍴'a'
|        ^
      2 ⎕CONF 2 64⍴'a'
RANK ERROR
|      2 ⎕CONF 2 64⍴'a'
|        ^
      1 ⎕CONF 128⍴1
DOMAIN ERROR
|      1 ⎕CONF 128⍴1
|        ^
      3 ⎕CONF 1
1
      3 ⎕CONF 2
DOMAIN ERROR
|      3 ⎕CONF 2
|        ^
      4 ⎕CONF 'x'
x
      4 ⎕CONF 'xy'
LENGTH ERROR
|      4 ⎕CONF 'xy'
|        ^
      ⍝ item 5 (1 in a clear workspace): 0 stops folding output lines at ⎕PW
      ⎕PW←40
      5 ⎕CONF 0
1
      ⍳25
1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25
      5 ⎕CONF 1
0
      ⍳25
1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16
|      17 18 19 20 21 22 23 24 25
      ⎕PW←80
      ⍝ items 6, 7, 8 and 9 give the previous value and keep the new one
      6 ⎕CONF 4 3 1
0 0 0
      6 ⎕CONF 0 2 0
4 3 1
      6 ⎕CONF 0 0 0
0 2 0
      6 ⎕CONF 5 0 0
DOMAIN ERROR
|      6 ⎕CONF 5 0 0
|        ^
      6 ⎕CONF 0 4 0
DOMAIN ERROR
|      6 ⎕CONF 0 4 0
|        ^
      6 ⎕CONF 0 0 2
DOMAIN ERROR
|      6 ⎕CONF 0 0 2
|        ^
      6 ⎕CONF 1 2
LENGTH ERROR
|      6 ⎕CONF 1 2
|        ^
      7 ⎕CONF 42
0
      7 ⎕CONF ¯7
42
      7 ⎕CONF 0
¯7
      8 ⎕CONF 'hello'

      8 ⎕CONF ''
hello
      8 ⎕CONF 256⍴'a'
LENGTH ERROR
|      8 ⎕CONF 256⍴'a'
|        ^
      9 ⎕CONF 1
0
      9 ⎕CONF 0
1
      ⍝ the item number is a scalar from 0 to 9
      10 ⎕CONF 1
DOMAIN ERROR
|      10 ⎕CONF 1
|         ^
      ¯1 ⎕CONF 1
DOMAIN ERROR
|      ¯1 ⎕CONF 1
|         ^
      (,5) ⎕CONF 1
LENGTH ERROR
|      (,5)⎕CONF 1
|          ^
      'a' ⎕CONF 1
DOMAIN ERROR
|      'a' ⎕CONF 1
|          ^
      ⎕CONF 1
VALENCE ERROR
|      ⎕CONF 1
|      ^
      ⍝ the workspace keeps items 5, 6, 7 and 9 (a clear workspace sets them back)
      5 ⎕CONF 0
1
      7 ⎕CONF 9
0
      )CLEAR
CLEAR WS
      5 ⎕CONF 1
1
      7 ⎕CONF 0
0
      )OFF

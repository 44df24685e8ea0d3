CLEAR WS
      1 2 3
1 2 3
      1.5 ¯2.25 3
1.5 ¯2.25 3
      0 1 1 0
0 1 1 0
      9223372036854775808
9.223372037E18
      1E300
1E300
      0.00001
1E¯5
      0.1 1E¯5 100
0.1 1E¯5 100
      'hello'
hello
      'it''s'
it's
      1 'a' 2.5
1 a 2.5
      (1 2) (3 4 5)
1 2  3 4 5
      'AB' (1 (2 3)) 'C'
AB 1  2 3  C
      ⍬

      ''

      ⎕PP←5
      99999.5 123456.7
99999 1.2346E5
      ⎕PP←20
      ⎕PP
15
      ⎕PW←40
      1111 2222 3333 4444 5555 6666 7777 8888 9999
1111 2222 3333 4444 5555 6666 7777 8888
|      9999
      'abcdefghijabcdefghijabcdefghijabcdefghijXYZ'
abcdefghijabcdefghijabcdefghijabcdefghij
|      XYZ
      

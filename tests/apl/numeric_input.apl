CLEAR WS
      ⍝ ⎕VI validates each blank-separated field, ⎕FI converts it
      ⎕VI '1 2.5 ¯3 ABC 1E3 0.1'
1 1 1 0 1 1
      ⎕FI '1 2.5 ¯3 ABC 1E3 0.1'
1 2.5 ¯3 0 1000 0.1
      ⎕FI '12 3'
12 3
      ⎕DR ⎕FI '12 3'
2
      ⍝ The minus sign is not the negative sign
      ⎕VI '-3'
0
      ⎕DR ⎕FI '2147483648'
3
      ⍴⎕FI ''
0
      ⍴⎕FI '  7  '
1
      ⎕FI '  7  '
7
      ⎕VI '1. .5 ¯ 1E 1E¯2 ¯.5 1..2'
1 1 0 0 1 1 0
      ⎕FI '1 2',⎕TCHT,'3'
1 2 3
      ⎕FI 5
DOMAIN ERROR
|      ⎕FI 5
|      ^
      ⎕FI 2 2⍴'1 2 '
RANK ERROR
|      ⎕FI 2 2⍴'1 2 '
|      ^
      ⎕VI 5
DOMAIN ERROR
|      ⎕VI 5
|      ^
      

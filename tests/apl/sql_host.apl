CLEAR WS
      ⎕SQL 'connections'
0 0 0 0
      1 ⎕SQL 'connect' 'kovasqlstub'
0 0 0 0
      1 ⎕SQL 'CONNECT' 'kovasqlstub'
1 1003 0 0  Already have a database connection for this tie number
      2 ⎕SQL 'connect' 'kovasqlstub' 'DSN=x;'
0 0 0 0   DSN=memory;DSN=x;
      ⎕SQL 'connections'
0 0 0 0    2 1
      1 ⎕SQL 'do' 'select'
0 0 0 0   apple 3
|          pear  5
      1 ⎕SQL 'do' 'insert plum 8'
0 0 0 0
      (1 ⎕SQL 'do' 'select')[3]
apple 3
pear  5
plum  8
      1 ⎕SQL 'do' 'drop table'
3 1 0 0  syntax error near "drop table"
      1 ⎕SQL 'prepare' 'Q1' 'insert ? ?'
0 0 0 0
      1 ⎕SQL 'prepare' 'Q1' 'select'
1 1004 0 0  Statement name already in use
      1 ⎕SQL 'prepare' 'q1' 'select'
0 0 0 0
      1 ⎕SQL 'execute' 'Q1' 'fig' 2
0 0 0 0   SQL_CUR1
      1 ⎕SQL 'execute' 'Q1' 'fig'
2 2004 0 0  Wrong number of parameters: expecting 2, got 1
      1 ⎕SQL 'execute' 'Q9'
1 1005 0 0  Statement name not found
      1 ⎕SQL 'execute' 'q1'
0 0 0 1   SQL_CUR1
      1 ⎕SQL 'fetch' 'q1' 2
0 0 0 1   apple 3
|          pear  5
      1 ⎕SQL 'fetch' 'q1'
0 0 0 0   plum 8
|          fig  2
      1 ⎕SQL 'fetch' 'q1' 2 3
LENGTH ERROR
|      1 ⎕SQL 'fetch' 'q1' 2 3
|        ^
      1 ⎕SQL 'describe'
0 0 0 0   memory
      1 ⎕SQL 'describe' 'q1'
0 0 0 0   name quantity
      1 ⎕SQL 'handle'
0 0 0 0    1 2
      1 ⎕SQL 'handle' 'q1'
0 0 0 0   7
      1 ⎕SQL 'close' 'q1'
0 0 0 0
      1 ⎕SQL 'fetch' 'q1'
1 1005 0 0  Statement name not found
      1 ⎕SQL 'isolation'
0 0 0 0   CS
      1 ⎕SQL 'isolation' 'xyz'
2 2009 0 0  Isolation level not recognized - specify one of UR, CS, RS, RR
      1 ⎕SQL 'autocommit'
0 0 0 0   1
      1 ⎕SQL 'autocommit' 2
DOMAIN ERROR
|      1 ⎕SQL 'autocommit' 2
|        ^
      1 ⎕SQL 'autocommit' 0
0 0 0 0
      1 ⎕SQL 'tables'
0 0 0 0   items
      1 ⎕SQL 'commit' 1
LENGTH ERROR
|      1 ⎕SQL 'commit' 1
|        ^
      1 ⎕SQL 'commit'
0 0 0 0
      1 ⎕SQL 'frobnicate'
NONCE ERROR
|      1 ⎕SQL 'frobnicate'
|        ^
      1 ⎕SQL 'do' 'corrupt'
DOMAIN ERROR
|      1 ⎕SQL 'do' 'corrupt'
|        ^
      3 ⎕SQL 'do' 'select'
1 1001 0 0  No database connection found for this tie number
      3 ⎕SQL 'connect' 'kovasqlstub' 'fail'
3 42 0 0  no such database
      ⎕SQL 'connections'
0 0 0 0    2 1
      ⎕SQL 'datasources' 'kovasqlstub'
0 0 0 0   memory In-memory table
      ⎕SQL 'version' 'kovasqlstub'
0 0 0 0   104
      ⎕SQL 'version' 'nodriver'
LOGICAL UNIT NOT FOUND
|      ⎕SQL 'version' 'nodriver'
|      ^
      4 ⎕SQL 'connect' 'kovasqlbroken'
DATA DAMAGED
|      4 ⎕SQL 'connect' 'kovasqlbroken'
|        ^
      4 ⎕SQL 'connect' '/tmp/kovasqlstub'
LOGICAL UNIT NOT FOUND
|      4 ⎕SQL 'connect' '/tmp/kovasqlstub'
|        ^
      'a' ⎕SQL 'connections'
DOMAIN ERROR
|      'a' ⎕SQL 'connections'
|          ^
      1 2 ⎕SQL 'connections'
LENGTH ERROR
|      1 2 ⎕SQL 'connections'
|          ^
      1.5 ⎕SQL 'connections'
DOMAIN ERROR
|      1.5 ⎕SQL 'connections'
|          ^
      ⎕SQL 2 2⍴'ab'
RANK ERROR
|      ⎕SQL 2 2⍴'ab'
|      ^
      ⎕SQL 1 2
DOMAIN ERROR
|      ⎕SQL 1 2
|      ^
      ⎕SQL ⊂'do'
RANK ERROR
|      ⎕SQL⊂'do'
|      ^
      1 ⎕SQL 'disconnect' 1
LENGTH ERROR
|      1 ⎕SQL 'disconnect' 1
|        ^
      1 ⎕SQL 'disconnect'
0 0 0 0
      1 ⎕SQL 'disconnect'
0 0 0 0
      2 ⎕SQL 'disconnect'
0 0 0 0
      ⎕SQL 'connections'
0 0 0 0
      )OFF

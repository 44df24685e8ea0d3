CLEAR WS
      ⍝ SQLite through ODBC, on the data source the test run set up
      1 ⎕SQL 'connect' 'kova64_odbc' 'kova_sqlite'
0 0 0 0
      1 ⎕SQL 'CONNECT' 'kova64_odbc' 'kova_sqlite'
1 1003 0 0  Already have a database connection for this tie number
      r←2 ⎕SQL 'connect' 'kova64_odbc' 'DRIVER=SQLite3;Database=:memory:;'
      2↑r
0 0 0 0
      3⊃r
DSN=;Database=:memory:;StepAPI=;Timeout=;SyncPragma=;NoTXN=;ShortNames=;LongName
|      s=;NoCreat=;NoWCHAR=;FKSupport=;Tracefile=;JournalMode=;LoadExt=;BigInt=;J
|      DConv=;PWD=********
      ⎕SQL 'connections'
0 0 0 0    2 1
      ⍝ a connection that fails is not kept
      3 ⎕SQL 'connect' 'kova64_odbc' 'nosuch'
3 0 0 0  [unixODBC][Driver Manager]Data source name not found and no default dri
|      ver specified
      3 ⎕SQL 'connect' 'nosuchdriver' 'kova_sqlite'
LOGICAL UNIT NOT FOUND
|      3 ⎕SQL 'connect' 'nosuchdriver' 'kova_sqlite'
|        ^
      ⎕SQL 'connections'
0 0 0 0    2 1
      1 ⎕SQL 'do' 'drop table if exists apl_goods'
0 0 0 0
      ⍴3⊃1 ⎕SQL 'handle'
2
      (3⊃1 ⎕SQL 'describe')[3 9]
SQLite Minimum SQL Grammar
      1 ⎕SQL 'do' 'create table apl_goods (id integer, qty smallint, price double, name varchar(20), made date, at timestamp, big bigint, tag blob)'
0 0 0 0
      ⍝ parameters are bound, never spliced into the text
      1 ⎕SQL 'prepare' 'add' 'insert into apl_goods values (?, ?, ?, ?, ?, ?, ?, ?)'
0 0 0 0
      1 ⎕SQL 'execute' 'add' 1 10 2.5 'apple' '2024-01-02' '2024-01-02 03:04:05' 9000000000 'xy'
~0 0 0 0   CUR_[0-9A-F]+
      1 ⎕SQL 'execute' 'add' 2 20 0.25 'crème brûlée ⍴⍳' '1999-12-31' '1999-12-31 23:59:59' ¯1 ''
~0 0 0 0   CUR_[0-9A-F]+
      1 ⎕SQL 'execute' 'add' 3 ⍬ ⍬ ⍬ ⍬ ⍬ ⍬ ⍬
~0 0 0 0   CUR_[0-9A-F]+
      1 ⎕SQL 'execute' 'add' 4 1 1 'x'''' or 1=1 --' '' '' 0 'z'
~0 0 0 0   CUR_[0-9A-F]+
      1 ⎕SQL 'execute' 'add' 5 (1=1) 1E100 (1 1⍴'y') '' '' 0 'z'
~0 0 0 0   CUR_[0-9A-F]+
      r←1 ⎕SQL 'do' 'select * from apl_goods order by id'
      2↑r
0 0 0 0
      v←3⊃r
      ⍴v
5 8
      v[1 2;]
1 10 2.5  apple           2024-01-02 2024-01-02 03:04:05 9000000000 xy
2 20 0.25 crème brûlée ⍴⍳ 1999-12-31 1999-12-31 23:59:59         ¯1
      (⊂⍬)≡¨v[3;]
0 1 1 1 1 1 1 1
      v[4;4]
x'' or 1=1 --
      1 ⎕SQL 'do' 'select id, qty, big from apl_goods where qty is not null order by id'
0 0 0 0     1 10 9000000000
|            2 20         ¯1
|            4  1          0
|            5  1          0
      1 ⎕SQL 'do' 'select id, price from apl_goods where price < 10 order by id'
0 0 0 0     1 2.5
|            2 0.25
|            4 1
      r←1 ⎕SQL 'do' 'select id, name from apl_goods where id > 99'
      2↑r
0 0 0 0
      ⍴3⊃r
0 2
      ⍝ refusals of parameters
      1 ⎕SQL 'execute' 'add' 1 2
2 2004 0 0  Wrong number of parameters: expecting 8, got 2
      1 ⎕SQL 'execute' 'add' 6 (2 2⍴⍳4) 1 'a' '' '' 0 ''
2 2007 0 0  RANK ERROR converting APL parameter to SQL parameter 2
      1 ⎕SQL 'execute' 'add' 6 (⊂1 2) 1 'a' '' '' 0 ''
2 2006 0 0  Could not convert APL parameter to SQL parameter 2 (type code = -1)
      ⍝ fetching in blocks
      1 ⎕SQL 'prepare' 'sel' 'select id, name from apl_goods where id >= ? order by id'
0 0 0 0
      (1 ⎕SQL 'execute' 'sel' 2)[1]
0 0 0 1
      1 ⎕SQL 'fetch' 'sel' 2
0 0 0 1   2  crème brûlée ⍴⍳
|          3
      1 ⎕SQL 'fetch' 'sel' 2
0 0 0 1   4 x'' or 1=1 --
|          5 y
      1 ⎕SQL 'fetch' 'sel' 2
0 0 0 0
      1 ⎕SQL 'describe' 'sel'
0 0 0 0        id       name
|               id       name
|          INTEGER VARCHAR 20
|                1          1
      ⍝ statement names
      1 ⎕SQL 'prepare' 'sel' 'select 1'
1 1004 0 0  Statement name already in use
      1 ⎕SQL 'prepare' 'SEL' 'select 1'
0 0 0 0
      1 ⎕SQL 'fetch' 'nosuch'
1 1005 0 0  Statement name not found
      1 ⎕SQL 'close' 'SEL'
0 0 0 0
      1 ⎕SQL 'close' 'SEL'
1 1005 0 0  Statement name not found
      2 ⎕SQL 'fetch' 'sel'
1 1005 0 0  Statement name not found
      ⍝ errors from the database
      1 ⎕SQL 'do' 'select * from nosuch'
3 1 0 0  [SQLite]no such table: nosuch (1)
      1 ⎕SQL 'frobnicate'
NONCE ERROR
|      1 ⎕SQL 'frobnicate'
|        ^
      1 ⎕SQL 'prepare' 'bad' 'selec 1'
0 0 0 0
      1 ⎕SQL 'execute' 'bad'
3 1 0 0  [SQLite]near "selec": syntax error (1)
      ⍝ transactions
      1 ⎕SQL 'autocommit'
0 0 0 0   1
      1 ⎕SQL 'autocommit' 0
0 0 0 0
      1 ⎕SQL 'do' 'delete from apl_goods'
0 0 0 0
      1 ⎕SQL 'rollback'
0 0 0 0
      1 ⎕SQL 'do' 'select count(*) from apl_goods'
0 0 0 0     5
      1 ⎕SQL 'isolation' 'Ur'
0 0 0 0
      1 ⎕SQL 'isolation' 'xx'
2 2009 0 0  Isolation level not recognized - specify one of UR, CS, RS, RR
      1 ⎕SQL 'tables'
0 0 0 0       apl_goods TABLE
      (3⊃1 ⎕SQL 'columns' '' '' 'apl_goods' 'qty')[;3 4 5 6]
apl_goods qty 5 smallint
      1 ⎕SQL 'isolation'
0 0 0 0   RR
      ⎕SQL 'version' 'kova64_odbc'
0 0 0 0   104
      1 ⎕SQL 'disconnect'
0 0 0 0
      1 ⎕SQL 'do' 'select 1'
1 1001 0 0  No database connection found for this tie number
      2 ⎕SQL 'disconnect'
0 0 0 0
      ⎕SQL 'connections'
0 0 0 0
      1 ⎕SQL 'tables'
1 1001 0 0  No database connection found for this tie number
      

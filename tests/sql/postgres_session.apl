CLEAR WS
      ⍝ PostgreSQL through ODBC, on the throw-away server the test run started
      1 ⎕SQL 'connect' 'kova64_odbc' 'kova_pg'
0 0 0 0
      r←2 ⎕SQL 'connect' 'kova64_odbc' 'DSN=kova_pg;'
      2↑r
0 0 0 0
      12↑3⊃r
DSN=kova_pg;
      ⎕SQL 'connections'
0 0 0 0    2 1
      1 ⎕SQL 'do' 'drop table if exists apl_goods'
0 0 0 0
      ⍴3⊃1 ⎕SQL 'handle'
2
      (3⊃1 ⎕SQL 'describe')[3 9]
PostgreSQL Core SQL Grammar
      1 ⎕SQL 'do' 'create table apl_goods (id integer, qty smallint, big bigint, price double precision, cost numeric(10,2), name varchar(20), note text, made date, at timestamp, tm time, ok boolean, tag bytea)'
0 0 0 0
      1 ⎕SQL 'prepare' 'add' 'insert into apl_goods values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)'
0 0 0 0
      1 ⎕SQL 'execute' 'add' 1 10 9000000000 2.5 12.25 'apple' 'crème brûlée ⍴⍳' '2024-01-02' '2024-01-02 03:04:05' '13:14:15' 1 'xy'
~0 0 0 0   SQL_CUR0x[0-9a-f]+
      1 ⎕SQL 'execute' 'add' 2 ⍬ ⍬ ⍬ ⍬ ⍬ ⍬ ⍬ ⍬ ⍬ ⍬ ⍬
~0 0 0 0   SQL_CUR0x[0-9a-f]+
      1 ⎕SQL 'execute' 'add' 3 ¯3 ¯1 ¯0.5 0 'x'''' or 1=1 --' '' '1999-12-31' '1999-12-31 23:59:59' '00:00:00' 0 ''
~0 0 0 0   SQL_CUR0x[0-9a-f]+
      v←3⊃r←1 ⎕SQL 'do' 'select * from apl_goods order by id'
      2↑r
0 0 0 0
      ⍴v
3 12
      v[1;]
1 10 9000000000 2.5 12.25 apple crème brûlée ⍴⍳ 2024-01-02 2024-01-02 03:04:05 1
|      3:14:15 1 xy
      v[3;]
3 ¯3 ¯1 ¯0.5 0 x'' or 1=1 --  1999-12-31 1999-12-31 23:59:59 00:00:00 0
      (⊂⍬)≡¨v[2;]
0 1 1 1 1 1 1 1 1 1 1 1
      1 ⎕SQL 'do' 'select id, qty, big from apl_goods where qty is not null order by id'
0 0 0 0     1 10 9000000000
|            3 ¯3         ¯1
      1 ⎕SQL 'do' 'select id, price, cost from apl_goods where price is not null order by id'
0 0 0 0     1  2.5 12.25
|            3 ¯0.5  0
      1 ⎕SQL 'do' 'select name from apl_goods where note = ''crème brûlée ⍴⍳'''
0 0 0 0   apple
      ⍴3⊃1 ⎕SQL 'do' 'select id, name from apl_goods where id > 99'
0 2
      1 ⎕SQL 'execute' 'add' 1
2 2004 0 0  Wrong number of parameters: expecting 12, got 1
      1 ⎕SQL 'execute' 'add' 4 (1 2⍴1 2) 1 1 1 'a' '' '' '' '' 1 ''
2 2007 0 0  RANK ERROR converting APL parameter to SQL parameter 2
      1 ⎕SQL 'execute' 'add' 4 1 1 1 1 (⊂'ab') '' '' '' '' 1 ''
2 2006 0 0  Could not convert APL parameter to SQL parameter 6 (type code = 1)
      1 ⎕SQL 'prepare' 'sel' 'select id, name from apl_goods where id >= ? order by id'
0 0 0 0
      (1 ⎕SQL 'execute' 'sel' 1)[1]
0 0 0 1
      1 ⎕SQL 'fetch' 'sel' 2
0 0 0 1   1  apple
|          2
      1 ⎕SQL 'fetch' 'sel' 2
0 0 0 0   3 x'' or 1=1 --
      1 ⎕SQL 'describe' 'sel'
0 0 0 0        id       name
|               id       name
|          INTEGER VARCHAR 20
|                1          1
      1 ⎕SQL 'prepare' 'sel' 'select 1'
1 1004 0 0  Statement name already in use
      1 ⎕SQL 'fetch' 'Sel'
1 1005 0 0  Statement name not found
      1 ⎕SQL 'do' 'select * from nosuch'
3 1 0 0  ERROR: relation "nosuch" does not exist; Error while executing the quer
|      y
      1 ⎕SQL 'do' 'select 1/0'
3 1 0 0  ERROR: division by zero; Error while executing the query
      1 ⎕SQL 'frobnicate'
NONCE ERROR
|      1 ⎕SQL 'frobnicate'
|        ^
      1 ⎕SQL 'autocommit'
0 0 0 0   1
      1 ⎕SQL 'autocommit' 0
0 0 0 0
      1 ⎕SQL 'do' 'delete from apl_goods'
0 0 0 0
      2 ⎕SQL 'do' 'select count(*) from apl_goods'
0 0 0 0     3
      1 ⎕SQL 'rollback'
0 0 0 0
      1 ⎕SQL 'do' 'select count(*) from apl_goods'
0 0 0 0     3
      1 ⎕SQL 'do' 'insert into apl_goods (id) values (7)'
0 0 0 0
      1 ⎕SQL 'commit'
0 0 0 0
      2 ⎕SQL 'do' 'select count(*) from apl_goods'
0 0 0 0     4
      1 ⎕SQL 'isolation'
0 0 0 0   CS
      1 ⎕SQL 'isolation' 'rr'
0 0 0 0
      1 ⎕SQL 'isolation'
0 0 0 0   RR
      1 ⎕SQL 'isolation' 'CS '
2 2009 0 0  Isolation level not recognized - specify one of UR, CS, RS, RR
      1 ⎕SQL 'tables' '' '' 'apl_goods'
0 0 0 0   postgres public apl_goods TABLE
      (3⊃1 ⎕SQL 'columns' '' '' 'apl_goods' 'qty')[;3 4 5 6]
apl_goods qty 5 int2
      1 ⎕SQL 'do' 'drop table apl_goods'
0 0 0 0
      1 ⎕SQL 'commit'
0 0 0 0
      ⎕SQL 'datasources' 'kova64_odbc'
0 0 0 0   kova_sqlite SQLite3
|          kova_pg     PostgreSQL Unicode
      1 ⎕SQL 'disconnect'
0 0 0 0
      2 ⎕SQL 'disconnect'
0 0 0 0
      1 ⎕SQL 'commit'
1 1001 0 0  No database connection found for this tie number
      ⎕SQL 'connections'
0 0 0 0
      

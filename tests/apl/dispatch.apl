CLEAR WS
      ⍝ Which error wins when a primitive is applied, and the shape of a
      ⍝ scalar function's result.
      1⌶2
NONCE ERROR
|      1⌶2
|       ^
      ⌶2
NONCE ERROR
|      ⌶2
|      ^
      <1
VALENCE ERROR
|      <1
|      ^
      ⍝ The argument is loaded, and refused, before valence is tested.
      <'A'
DOMAIN ERROR
|      <'A'
|      ^
      'ABC'+1
DOMAIN ERROR
|      'ABC'+1
|           ^
      'A'⌽1 2
DOMAIN ERROR
|      'A'⌽1 2
|         ^
      ⍝ An empty character vector is no character argument.
      ''+1

      'AB'=1 2
0 0
      1 2+1 2 3
LENGTH ERROR
|      1 2+1 2 3
|         ^
      1 2 3+4
5 6 7
      4+1 2 3
5 6 7
      -1 2 3
¯1 ¯2 ¯3
      ⍝ An integer overflow redoes the whole result in floating point.
      9223372036854775807+1
9.223372037E18
      -¯9223372036854775808
9.223372037E18
      

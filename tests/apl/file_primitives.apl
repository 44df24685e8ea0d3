CLEAR WS
      ⍝ dyadic ⍇ and ⍐ check their arguments; the component-file operations behind them give NONCE ERROR
      ⍝ ⍇ with one left number: the selectors 0 and 4, and any above 7, name no query
      0⍇1
NONCE ERROR
|      0⍇1
|       ^
      4⍇1
NONCE ERROR
|      4⍇1
|       ^
      8⍇1
NONCE ERROR
|      8⍇1
|       ^
      1⍇1
NONCE ERROR
|      1⍇1
|       ^
      ,1⍇1
NONCE ERROR
|      ,1⍇1
|        ^
      ⍝ the left argument is parsed first: a negative number is a DOMAIN ERROR
      ¯1⍇1
DOMAIN ERROR
|      ¯1⍇1
|        ^
      ⍝ a tie of 0 on the right goes on to the query
      1⍇0
NONCE ERROR
|      1⍇0
|       ^
      ⍝ several left numbers: as many as on the right, before any other check
      1 0⍇1 0 0
LENGTH ERROR
|      1 0⍇1 0 0
|         ^
      0 0⍇1 0 0
LENGTH ERROR
|      0 0⍇1 0 0
|         ^
      ¯1 0⍇1 0 0
DOMAIN ERROR
|      ¯1 0⍇1 0 0
|          ^
      ⍝ the first nonzero, the right component 0, the second 0 or 64
      0 0⍇1 0
DOMAIN ERROR
|      0 0⍇1 0
|         ^
      1 0⍇1 1
DOMAIN ERROR
|      1 0⍇1 1
|         ^
      1 5⍇1 0
DOMAIN ERROR
|      1 5⍇1 0
|         ^
      1 0⍇1 0
NONCE ERROR
|      1 0⍇1 0
|         ^
      1 64⍇1 0
NONCE ERROR
|      1 64⍇1 0
|          ^
      ⍝ ⍐: one left number is the mode 0, 1 or 2
      3⍐1 1
DOMAIN ERROR
|      3⍐1 1
|       ^
      ¯1⍐1 1
DOMAIN ERROR
|      ¯1⍐1 1
|        ^
      1⍐1 1
NONCE ERROR
|      1⍐1 1
|       ^
      0⍐1
NONCE ERROR
|      0⍐1
|       ^
      ⍝ several left numbers: the mode and a 0
      1 0⍐1 1
NONCE ERROR
|      1 0⍐1 1
|         ^
      1 5⍐1 1
DOMAIN ERROR
|      1 5⍐1 1
|         ^
      3 0⍐1 1
DOMAIN ERROR
|      3 0⍐1 1
|         ^
      ⍝ a right tie of 0, a negative number or a component with a fraction
      1⍐0 1
DOMAIN ERROR
|      1⍐0 1
|       ^
      1⍐¯1
DOMAIN ERROR
|      1⍐¯1
|       ^
      1⍐1 ¯1
DOMAIN ERROR
|      1⍐1 ¯1
|       ^
      1⍐1 1.5
DOMAIN ERROR
|      1⍐1 1.5
|       ^
      1⍐1.5
DOMAIN ERROR
|      1⍐1.5
|       ^
      ⍝ one to four numbers, at most a vector, not nested, not characters
      1⍐1 2 3 4 5
LENGTH ERROR
|      1⍐1 2 3 4 5
|       ^
      1⍐1 2 3 4
NONCE ERROR
|      1⍐1 2 3 4
|       ^
      1⍐''
LENGTH ERROR
|      1⍐''
|       ^
      1⍐2 2⍴1
RANK ERROR
|      1⍐2 2⍴1
|       ^
      1⍐⊂1 2
DOMAIN ERROR
|      1⍐⊂1 2
|       ^
      1⍐'A'
DOMAIN ERROR
|      1⍐'A'
|       ^
      'A'⍐1
DOMAIN ERROR
|      'A'⍐1
|         ^
      ''⍇1
LENGTH ERROR
|      ''⍇1
|        ^
      ⍝ the unit selector in brackets is one number
      0⍇[1000]1
NONCE ERROR
|      0⍇[1000]1
|       ^
      0⍇[1 2]1
DOMAIN ERROR
|      0⍇[1 2]1
|       ^
      1⍐[3]1 1
NONCE ERROR
|      1⍐[3]1 1
|       ^
      

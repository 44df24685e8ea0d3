CLEAR WS
      ⍝ Arithmetic: right to left, a single argument used for every element
      2×3+4
14
      1 2 3+4
5 6 7
      10-1 2 3
9 8 7
      1 2 3×1 2 3
1 4 9
      3⌈1 5 2
3 5 3
      3⌊1 5 2
1 3 2
      ¯0.5×0
0
      ⍝ Arguments must conform
      1 2+1 2 3
LENGTH ERROR
|      1 2+1 2 3
|         ^
      ⍝ An integer result that does not fit is redone in floating point
      9223372036854775807+1
9.223372037E18
      ¯9223372036854775807-2
¯9.223372037E18
      1 9223372036854775807+1
2 9.223372037E18
      ⍝ Division always gives floats; 0÷0 is 1, any other ÷0 is refused
      6÷3
2
      1 2 3÷2
0.5 1 1.5
      0÷0
1
      1÷0
DOMAIN ERROR
|      1÷0
|       ^
      1E300×1E300
DOMAIN ERROR
|      1E300×1E300
|           ^
      ⍝ Residue: 0 or of the left argument's sign, tolerant on floats
      7|¯3
4
      ¯7|3
¯4
      0|5
5
      5|0
0
      0.1|0.3
0
      ¯2.5|7
¯0.5
      ⍝ Power: exact on integers while the result fits
      2*62
4611686018427387904
      2*63
9.223372037E18
      3*39
4052555153018976267
      ¯1*63
¯1
      2*0.5
1.414213562
      10*400
DOMAIN ERROR
|      10*400
|        ^
      ⍝ Logarithm and circle functions
      2⍟8
3
      1⍟1
DOMAIN ERROR
|      1⍟1
|       ^
      1○0
0
      2○0
1
      ¯3○1
0.7853981634
      1.0000000000001○0
0
      0.9999999999999○0
DOMAIN ERROR
|      0.9999999999999○0
|                     ^
      8○1
DOMAIN ERROR
|      8○1
|       ^
      ⍝ Binomial of integers of any sign
      2!5
10
      40!50
10272278170
      ¯1!3
0
      3!¯2
¯4
      ¯3!¯2
¯2
      ⍝ Comparisons: characters and integers exactly, floats within ⎕CT
      'abc'='abd'
1 1 0
      'a'=1
0
      'a'≠1
1
      'a'+1
DOMAIN ERROR
|      'a'+1
|         ^
      1 2 3<2
1 0 0
      1 2 3≤2
1 1 0
      1 2 3≥2
0 1 1
      1 2 3>2
0 0 1
      1 2 3≠2
1 0 1
      1=1+1E¯15
1
      1=1+1E¯14
0
      3=2.5+0.5
1
      ⎕CT←1E¯13
      1=1+1E¯14
1
      1≥1+1E¯14
1
      1<1+1E¯14
0
      ⎕CT←0
      1=1+1E¯15
0
      ⍝ Logical functions take only 0 and 1
      1 0 1∧1 1 0
1 0 0
      1 0 1∨0
1 0 1
      1 0⍲1 1
0 1
      1 0⍱0 0
0 1
      (0.5+0.5)∧1 0
1 0
      2∧1
DOMAIN ERROR
|      2^1
|       ^
      0.5∨1
DOMAIN ERROR
|      0.5∨1
|         ^
      

CLEAR WS
      ⍝ One-element arguments of every simple type: the result's value, its type (⎕DR) and its rank
      ⎕DR¨ 1 0 (1=1) 5 2.5 'a'
1 1 1 3 3 4
      ⍝ Integer + - × that leave the integer range give floats; negating the most negative integer too
      X←9223372036854775807
      X+1
9.223372037E18
      ⎕DR X+1
3
      (-X)-2
¯9.223372037E18
      ⎕DR (-X)-2
3
      X×2
1.844674407E19
      -(-X)-1
9.223372037E18
      ⎕DR -(-X)-1
3
      3×4
12
      ⎕DR 3×4
2
      1+1
2
      ⎕DR 1+1
2
      1-0
1
      ⎕DR 1-0
2
      ⍝ The result takes the higher rank; a scalar stays a scalar
      ⍴3+4

      ⍴(1 1⍴5)+3
1 1
      ⍴3+1 1⍴5
1 1
      ⍴(1⍴5)+1 1⍴3
1 1
      ⍴(1 1 1⍴5)-1⍴3
1 1 1
      ⍴(,5)=5
1
      ⍴'a'=1 1⍴'a'
1 1
      ⎕DR (,5)=5
1
      ⍴~1 1⍴1
1 1
      ⍴-1 1 1⍴5
1 1 1
      ⍴-,5
1
      ⍝ Floats: a whole float stays a float; ÷ always gives floats
      2.5+0.5
3
      ⎕DR 2.5+0.5
3
      ⎕DR 3÷1
3
      3÷4
0.75
      0÷0
1
      1÷0
DOMAIN ERROR
|      1÷0
|       ^
      0÷0.0
1
      2.5⌈3
3
      ⎕DR 2.5⌈3
3
      5⌈3
5
      5⌊¯3
¯3
      ¯0.5×0
0
      ⎕DR ¯0.5×0
3
      1E308×10
DOMAIN ERROR
|      1E308×10
|           ^
      ¯1E308-1E308
DOMAIN ERROR
|      ¯1E308-1E308
|            ^
      ⍝ Characters: only = and ≠ take them
      'a'+1
DOMAIN ERROR
|      'a'+1
|         ^
      1-'a'
DOMAIN ERROR
|      1-'a'
|       ^
      'a'='a'
1
      'a'=97
0
      'a'≠'b'
1
      -'a'
DOMAIN ERROR
|      -'a'
|      ^
      ⍝ Comparisons of integers with Booleans compare exactly
      5<1
0
      1=5
0
      0<¯3
0
      1≥1
1
      ⎕DR 5>0
1
      ⍝ Logic takes Booleans only
      1∧0
0
      1∨0
1
      1⍲1
0
      0⍱0
1
      1∧2
DOMAIN ERROR
|      1^2
|       ^
      2∨0
DOMAIN ERROR
|      2∨0
|       ^
      1.5∧1
DOMAIN ERROR
|      1.5^1
|         ^
      ⍝ Tolerant comparison with ⎕CT, and ⎕CT←0 exact
      1=1+1E¯15
1
      1=1+1E¯14
0
      ⎕CT←0
      1=1+1E¯15
0
      1≤1+1E¯15
1
      1<1+1E¯15
1
      ⎕CT←1E¯13
      1≥1+1E¯14
1
      1<1+1E¯14
0
      1>1+1E¯14
0
      1≠1+1E¯14
0
      1=1+1E¯14
1
      ⌊2.99999999999999
3
      ⎕CT←3E¯15
      ⌊2.99999999999999
2
      3=2.5+0.5
1
      2<2.5
1
      2.5>2
1
      ⍝ Monadic functions
      -5
¯5
      ⎕DR -5
2
      -2.5
¯2.5
      ×¯2.5
¯1
      ⎕DR ×¯2.5
2
      ⌊2.5
2
      ⎕DR ⌊2.5
2
      ⌈¯2.5
¯2
      ⌊1E19
1E19
      ⎕DR ⌊1E19
3
      |¯3.5
3.5
      |¯3
3
      ÷4
0.25
      ÷0
DOMAIN ERROR
|      ÷0
|      ^
      ~1
0
      ~0
1
      ~2
DOMAIN ERROR
|      ~2
|      ^
      ○1
3.141592654
      *0
1
      ⍟1
0
      ⍟0
DOMAIN ERROR
|      ⍟0
|      ^
      !5
120
      !25
1.551121004E25
      ⎕DR !25
3
      +1
1
      ⍝ Roll follows ⎕IO
      ⎕IO←0
      ?1
0
      ?1 1⍴1
0
      ⍴?1 1⍴1
1 1
      ⎕IO←1
      ?1
1
      ?0
DOMAIN ERROR
|      ?0
|      ^
      ⍝ Empty, nested and longer arguments keep the array road
      1+⍳0

      ⍴5+⍳0
0
      (⊂1 2)+1
2 3
      1 2 3+4 5
LENGTH ERROR
|      1 2 3+4 5
|           ^
      A←1 2
      A[1]+2
3
      2*3
8
      2*0.5
1.414213562
      8⍟2
0.3333333333
      5|7
2
      1○0
0
      3!5
10
      ⎕PP←17
      0.1+0.2
0.3
      X+1
9.22337203685478E18
      ⍝ Arguments without value, and one-element arguments beside longer ones
      'a'+NOSUCH
VALUE ERROR
|      'a'+NOSUCH
|          ^
      1+NOSUCH
VALUE ERROR
|      1+NOSUCH
|        ^
      NOSUCH+'a'
VALUE ERROR
|      NOSUCH+'a'
|      ^
      NOSUCH+1
VALUE ERROR
|      NOSUCH+1
|      ^
      B←5
      B+1 2 3
6 7 8
      (1 1⍴B)×1 2 3
5 10 15
      B×B
25
      

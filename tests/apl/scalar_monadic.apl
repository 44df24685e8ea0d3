CLEAR WS
      ⍝ Identity, negation, signum and magnitude
      +1 ¯2.5 0
1 ¯2.5 0
      -5
¯5
      -1 2.5 ¯3
¯1 ¯2.5 3
      ×¯2.5 0 3.1
¯1 0 1
      ×¯7 0 9
¯1 0 1
      |¯3.5 4
3.5 4
      ⍝ The most negative integer has no integer negation or magnitude
      -¯9223372036854775807-1
9.223372037E18
      |¯9223372036854775807-1
9.223372037E18
      ⍝ Floor and ceiling give integers, tolerant by ⎕CT
      ⌊2.5 ¯0.5 ¯2.5
2 ¯1 ¯3
      ⌈2.5 ¯0.5 2.3
3 0 3
      ⌊1E19
1E19
      ⌊2.99999999999999
2
      ⎕CT←1E¯13
      ⌊2.99999999999999
3
      ⌈¯2.99999999999999
¯3
      ⎕CT←3E¯15
      ⍝ Reciprocal, exponential, logarithm and pi times give floats
      ÷2 ¯4
0.5 ¯0.25
      ÷0
DOMAIN ERROR
|      ÷0
|      ^
      *0 1
1 2.718281828
      *1
2.718281828
      ⍟1
0
      ⍟0
DOMAIN ERROR
|      ⍟0
|      ^
      ○1
3.141592654
      ⍝ Factorial: exact from the table up to 20, then in floating point
      !0 5 20
1 120 2432902008176640000
      !21
5.109094217E19
      !0.5
0.8862269255
      !¯0.5
1.772453851
      !¯1
DOMAIN ERROR
|      !¯1
|      ^
      ⍝ Not takes only the values 0 and 1
      ~1 0 1
0 1 0
      ~1.0 0
0 1
      ~2
DOMAIN ERROR
|      ~2
|      ^
      ~0.5
DOMAIN ERROR
|      ~0.5
|      ^
      ~'a'
DOMAIN ERROR
|      ~'a'
|      ^
      ⍝ Characters are refused by the other functions
      -'a'
DOMAIN ERROR
|      -'a'
|      ^
      ⍝ Roll: the same ⎕RL gives the same numbers, and ⎕RL takes the Lehmer step
      ⎕RL
16807
      ?1
1
      ⎕RL
282475249
      ⎕RL←16807
      ?6 6 6 6
1 5 3 4
      ⎕RL
1144108930
      ⎕RL←16807
      ?6 6 6 6
1 5 3 4
      ⎕IO←0
      ⎕RL←16807
      ?10 10 10 10 10 10 10 10 10 10
1 7 4 5 2 0 6 6 9 3
      ⎕IO←1
      ⍝ Large limits take two steps of the link
      ⎕RL←16807
      ?2*60
60300455022909875
      ⎕RL
1622650073
      ?0
DOMAIN ERROR
|      ?0
|      ^
      ?¯5
DOMAIN ERROR
|      ?¯5
|      ^
      ?2.5
DOMAIN ERROR
|      ?2.5
|      ^
      ⍝ Nested arguments: every simple item, each with its own result type
      -(1 2)(3 (4 5))
¯1 ¯2  ¯3  ¯4 ¯5
      -(1 2)(1.5 2)
¯1 ¯2  ¯1.5 ¯2
      ⌊(1.5 ¯1.5)(2.5 (3.5 4))
1 ¯2  2  3 4
      -1 'a'
DOMAIN ERROR
|      -1 'a'
|      ^
      -1 2
¯1 ¯2
      

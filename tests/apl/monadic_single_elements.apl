CLEAR WS
      ⍝ Monadic scalar functions on one element of each type and rank: value, type (⎕DR) and shape
      -5
¯5
      ⎕DR -5
2
      -1⍴2.5
¯2.5
      ⍴-1⍴2.5
1
      ⍴-1 1⍴7
1 1
      ⍴⌊1 1 1⍴2.7
1 1 1
      ⌊1 1 1⍴2.7
2
      ⎕DR ⌊2.7
2
      ⎕DR ⌈1⍴¯2.2
2
      ~1⍴1
0
      ⎕DR ~1=1
1
      ⍴~1 1⍴0
1 1
      ×¯2.5
¯1
      ⎕DR ×¯2.5
2
      ⎕DR -2.5
3
      |¯3
3
      +1 1⍴1
1
      ⎕DR +1=1
2
      ÷4
0.25
      *0
1
      ⍟1
0
      ○1
3.141592654
      !4
24
      ⍝ An integer result out of range goes on in floats
      ⌊1E30
1E30
      ⎕DR ⌊1E30
3
      X←-9223372036854775807
      X←X-1
      ⎕DR X
2
      -X
9.223372037E18
      ⎕DR -X
3
      |X
9.223372037E18
      ⍝ Errors and cases that fall back to the array road
      ÷0
DOMAIN ERROR
|      ÷0
|      ^
      ~2
DOMAIN ERROR
|      ~2
|      ^
      -'a'
DOMAIN ERROR
|      -'a'
|      ^
      ⍴-1 1⍴'a'
DOMAIN ERROR
|      ⍴-1 1⍴'a'
|       ^
      ⊃-⊂1 2
¯1 ¯2
      ⊃-1⍴⊂3
¯3
      -⍬

      ⍴-0 1⍴5
0 1
      ?1
1
      ⎕IO←0
      ?1
0
      ⎕IO←1
      ⎕CT←0
      ⌊2.999999999999999
2
      ⎕CT←1E¯13
      ⌊2.999999999999999
3
      

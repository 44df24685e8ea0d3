CLEAR WS
      ⍝ Errors at the function or name read just after a constant, strand or parenthesis
      'a'+1
DOMAIN ERROR
|      'a'+1
|         ^
      1 2 3+4 5
LENGTH ERROR
|      1 2 3+4 5
|           ^
      1 UNDEFINED 2
VALUE ERROR
|      1 UNDEFINED 2
|        ^
      (1 2)(3 4)+1 2 3
LENGTH ERROR
|      (1 2)(3 4)+1 2 3
|                ^
      'ab' 'c'÷2
DOMAIN ERROR
|      'ab' 'c'÷2
|              ^
      (1)(2)(3)×'a'
DOMAIN ERROR
|      (1)(2)(3)×'a'
|               ^
      1 2 (3 UNDEFINED)
VALUE ERROR
|      1 2(3 UNDEFINED)
|            ^
      2 (3+) 4
VALUE ERROR
|      2(3+)4
|         ^
      X←'x'÷1 ⋄ X
DOMAIN ERROR
|      X←'x'÷1 ⋄ X
|           ^
      1÷0 ⋄ 2
DOMAIN ERROR
|      1÷0 ⋄ 2
|       ^
      A←⍳3 ⋄ A[1 2;3]
RANK ERROR
|      A←⍳3 ⋄ A[1 2;3]
|             ^
      'abc'[4]
INDEX ERROR
|      'abc'[4]
|      ^
      ⍝ Constants, each its own token, outnumbering a poll's interval, with a name before them
      UNDEFINED 1'a'2'b'3'c'4'd'5'e'6'f'7'g'8'h'9'i'1'j'2'k'3'l'4'm'5'n'6'o'7'p'8'q'
VALUE ERROR
|      UNDEFINED 1 'a' 2 'b' 3 'c' 4 'd' 5 'e' 6 'f' 7 'g' 8 'h' 9 'i' 1 'j' 2 'k
|      ' 3 'l' 4 'm' 5 'n' 6 'o' 7 'p' 8 'q'
|      ^
      ⍴1'a'2'b'3'c'4'd'5'e'6'f'7'g'8'h'9'i'1'j'2'k'3'l'4'm'5'n'6'o'7'p'8'q'9'r'
36
      ⍝ Comments after constants and before statements
      1 2 3 ⍝ a comment after a strand
1 2 3
      ⍝ a comment before a statement ⋄ 1
      1 ⋄ 2 3 ⍝ a comment after the second statement
1
2 3
      ⍝ Constants of each kind in one strand and catenation
      X←1 2 ⋄ X,3 'b' 4.5 ¯2
1 2 3 b 4.5 ¯2
      ⍬,1 2,⍬
1 2
      )OFF

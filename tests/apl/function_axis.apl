CLEAR WS
      ⍝ A function with an axis applies to the result of the function on its right
      ⌽[1]⍳3
3 2 1
      +/[1]-2 3⍴⍳6
¯5 ¯7 ¯9
      (⍳3),[1]⍳3
1 2 3 1 2 3
      1 2 3,[0.5]⌊/,4
1 2 3
4 4 4
      M←2 3⍴⍳6
      1⌽[1]⌽[2]M
6 5 4
3 2 1
      (⌽[2]M),[1]M
3 2 1
6 5 4
1 2 3
4 5 6
      +/[2]+/[1]2 2 2⍴⍳8
14 22
      1 2+[1]⌽[1]M
5 6 7
3 4 5
      ⍝ A failed indexed assignment leaves the variable as it was
      A←1 2 3 ⋄ A[1]←+/[1]-2
      A
¯2 2 3
      A[1]←+/
VALUE ERROR
|      A[1]←+/
|      ^
      A≡A
1
      A[2]←+¨
VALUE ERROR
|      A[2]←+¨
|      ^
      (1↑A)←+/
NONCE ERROR
|      (1↑A)←+/
|          ^
      A
¯2 2 3
      ⍝ A monadic scalar function takes no axis, nor a list of axes, whatever its argument
      M←2 3⍴⍳6
      -[1 2]M
AXIS ERROR
|      -[1 2]M
|      ^
      ÷[⍳0]M
AXIS ERROR
|      ÷[⍳0]M
|      ^
      |[1 2]5
AXIS ERROR
|      |[1 2]5
|      ^
      -[1 2](1 2)(3 4)
AXIS ERROR
|      -[1 2](1 2)(3 4)
|      ^
      -[2 1]¨M
AXIS ERROR
|      -[2 1]¨M
|            ^
      ⍝ Its dyadic use takes one
      (2 3⍴10)-[1 2]M
9 8 7
6 5 4
      

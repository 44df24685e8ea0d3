CLEAR WS
      ⍝ One Boolean or integer element through the monadic scalar functions
      B←1 ⋄ Z←0 ⋄ N←7 ⋄ M←9223372036854775807
      -B
¯1
      ⎕DR -B
2
      -Z
0
      -N
¯7
      -M
¯9223372036854775807
      -(-M)-1
9.223372037E18
      ⎕DR -(-M)-1
3
      |Z-N
7
      |(-M)-1
9.223372037E18
      ×Z-N
¯1
      ×Z
0
      ×B
1
      ⌈B
1
      ⎕DR ⌈B
2
      ⌊N
7
      +M
9223372036854775807
      ~B
0
      ~Z
1
      ⎕DR ~Z
1
      ~Z+1
0
      ⎕DR ~Z+1
1
      ~N
DOMAIN ERROR
|      ~N
|      ^
      ~¯1
DOMAIN ERROR
|      ~¯1
|      ^
      ÷N
0.1428571429
      ÷Z
DOMAIN ERROR
|      ÷Z
|      ^
      ⍝ A monadic result kept by a set name, an unset local and a shared value
      A←N ⋄ C←A ⋄ A←-A ⋄ A C N
¯7 7 7
      ∇R←H X;L
[1] L←-X
[2] R←(|L)+~X=0
[3] ∇
      H 3
4
      H 0
0
      ⎕DR H 0
2
      )OFF

CLEAR WS
      ⍝ Monadic ⍳ of one element from names, constants and results
      N←3 ⋄ M←,2 ⋄ B←1=1
      ⍳N
1 2 3
      N
3
      ⍳M
1 2
      M
2
      ⍳B
1
      B
1
      ⍳0=1

      ⍳,1
1
      ⍳1
1
      ⍴⍳1
1
      ⍴⍳,1
1
      ⍳1⍴1
1
      ⍳1 1⍴2
1 2
      ⍳⍬
RANK ERROR
|      ⍳⍬
|      ^
      ⍳0

      ⍴⍳0
0
      ⍳1.5
DOMAIN ERROR
|      ⍳1.5
|      ^
      ⍳¯1
DOMAIN ERROR
|      ⍳¯1
|      ^
      ⍳'a'
DOMAIN ERROR
|      ⍳'a'
|      ^
      ⍳⊂3
1 2 3
      ⍳2*62
WS FULL
|      ⍳2*62
|      ^
      ⍳3.0
1 2 3
      ⍳1+2
1 2 3
      ⎕IO←0
      ⍳1 ⋄ ⍳N ⋄ ⍳,1
0
0 1 2
0
      ⎕IO←1
      ⍝ The same constant in a line run twice, and a value shared by two names
      ⎕FX 'R←TWICE;K' 'R←⍬' ':For K :In 1 2' 'R←R,⊂⍳1' 'R←R,⊂⍳2' ':EndFor'
TWICE
      TWICE
1  1 2  1  1 2
      TWICE
1  1 2  1  1 2
      P←1 ⋄ Q←P ⋄ Z←⍳P ⋄ P Q Z
1 1  1
      S←⍳1 ⋄ T←S ⋄ S[1]←5 ⋄ S T
5  1
      ⍝ ⍳ with an axis and in operators
      ⍳[1]3
AXIS ERROR
|      ⍳[1]3
|      ^
      ⍳¨1 2
1  1 2
      ⍳¨,¨1 2
1  1 2
      

CLEAR WS
      ⍝ Unique keeps the first of each value, in order
      ∪3 1 3 2 1
3 1 2
      ∪1 0 0 1
1 0
      ∪0 0
0
      ⍴∪⍳0
0
      ∪5
5
      ⍴∪5
1
      ∪'MISSISSIPPI'
MISP
      ∪2 2⍴1
RANK ERROR
|      ∪2 2⍴1
|      ^
      ⎕CT←1E¯13
      ∪1 (1+0.6E¯13) (1+1.2E¯13)
1
      ⎕CT←3E¯15
      ∪1 1.5 1 2.5 1.5
1 1.5 2.5
      ∪(1 2)(3 4)(1 2)5 5
1 2  3 4  5
      ⍴∪200⍴(1 2)(3 4)'AB'(5)
4
      ⍴∪1000⍴⍳77
77
      ⍝ Intersection and without keep the left argument's order and repeats
      1 2 3 2∩2
2 2
      1 2 3 2~2
1 3
      'ABC'∩1 2

      ⍴'ABC'∩1 2
0
      1 2∩'A'

      ⍴1 2∩'A'
0
      'ABC'~1 2
ABC
      5~⍳0
5
      ⍴5~⍳0
1
      (1 2)(3 4)∩⊂3 4
3 4
      ⍴(1 2)(3 4)∩⊂3 4
1
      (1 2)(3 4)5~5
1 2  3 4
      (1 2)(3)∩3 4
3
      ⍴(⊂1 2)∩⍳0
0
      ⍴↑(⊂1 2)∩⍳0
2
      (2 2⍴1)~1
RANK ERROR
|      (2 2⍴1)~1
|             ^
      (2 2⍴1)∩1
RANK ERROR
|      (2 2⍴1)∩1
|             ^
      1~2 2⍴1

      ⍴1~2 2⍴1
0
      'MISSISSIPPI'~'SP'
MIIII
      (⍳10)~2×⍳5
1 3 5 7 9
      1 0 1 1∩0
0
      ⍝ Union: the left argument, then what the right one adds
      1 2∪2 3 3
1 2 3 3
      'AB'∪1
AB 1
      (⍳0)∪1 2
1 2
      ⍴(⍳0)∪⍳0
0
      'ABC'∪'CDB'
ABCD
      (1 2)(3 4)∪(3 4)(5 6)
1 2  3 4  5 6
      1 2∪2 2⍴1
RANK ERROR
|      1 2∪2 2⍴1
|         ^
      ⍝ Many floats, equal within ⎕CT or not
      X←0.1×⍳1000
      Y←(X×1+1E¯15),X×1-1E¯15
      ⍴∪X,Y
1000
      ⍴Y~X
0
      ⍴X∩X×1+1E¯14
0
      ⎕CT←1E¯13
      ⍴∪X,X×1+1E¯14
1000
      ⍴X∩X×1+1E¯14
1000
      ⎕CT←3E¯15
      ⍝ Unique through a direct table of the values' range, and without and
      ⍝ intersection with the table over the smaller argument
      U←(1000⍴5 ¯3 0 7),¯5 64530 ¯5
      ∪U
5 ¯3 0 7 ¯5 64530
      ∪U,65532
5 ¯3 0 7 ¯5 64530 65532
      ∪(1000⍴0),2*62
0 4611686018427387904
      V←0,(2*40),¯7
      V~(5000⍴3),0
1099511627776 ¯7
      V∩(5000⍴3),0,¯7
0 ¯7
      ⍝ Floats one and more representable doubles apart, across many buckets
      ⍝ of the float table, beside the straight search of one element at a time
      X←1+(2*¯52)×37×¯40+⍳300
      Y←1+(2*¯52)×¯3000+⍳9000
      N←¯1E¯300×0
      (Y~X)≡(~Y∊¨⊂X)/Y
1
      (X~Y)≡(~X∊¨⊂Y)/X
1
      (X∩Y)≡(X∊¨⊂Y)/X
1
      (Y∩X)≡(Y∊¨⊂X)/Y
1
      ⎕CT←0
      ⍴Y~X
8798
      (X∩Y)≡(X∊¨⊂Y)/X
1
      ⎕CT←3E¯15
      V←(-Y),N,1E300×Y
      U←(1E300×X),0
      (V~U)≡(~V∊¨⊂U)/V
1
      (V∩U)≡(V∊¨⊂U)/V
1
      ((100⍴0.5),N,0.25)∩0,0.25
0 0.25
      ⍴(0⍴0.5)∩Y
0
      ⍴0.5∩Y
0
      ⍴X~⍳0
300
      ⍝ A small float table with many look-ups
      A←3000⍴1.25,(1+2*¯52),2.5,N,7
      S←1,0,0.5+⍳30
      ∪A~S
1.25 7
      ∪A∩S
1 2.5 0
      (⍴S~A),3↑S~A
29 1.5 3.5 4.5
      ⎕CT←0
      ∪A~S
1.25 1 7
      ∪S∩A
0 2.5
      ⎕CT←3E¯15
      

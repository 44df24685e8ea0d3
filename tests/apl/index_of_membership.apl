CLEAR WS
      ⍝ Index of: ⎕IO plus the first position; not found: ⎕IO plus the length
      1 2 3⍳3 4
3 4
      ⎕IO←0
      1 2 3⍳3 4
2 3
      (⍳0)⍳5 6
0 0
      ⎕IO←1
      (⍳0)⍳5 6
1 1
      'ABCA'⍳'A'
1
      'ABCA'⍳'CAX'
3 1 5
      1 2 3⍳2 2⍴3 1 7 2
3 1
4 2
      1 2⍳2
2
      ⍝ The left argument must be a vector
      5⍳1
RANK ERROR
|      5⍳1
|       ^
      (2 2⍴1)⍳1
RANK ERROR
|      (2 2⍴1)⍳1
|             ^
      1 2 3⍳[1]2
AXIS ERROR
|      1 2 3⍳[1]2
|           ^
      ⍝ Booleans: the first 1 and the first 0
      1 0 1⍳0 0 1
2 2 1
      1 1 1⍳0
4
      ⍝ Integer tables: zeros, high bits, repeats
      (1000⍴0 0 5)⍳5 0 7
3 1 1001
      (65536×⍳1000)⍳65536×500 1000 1001
500 1000 1001
      (1000⍴3 1 2)⍳⍳4
2 3 1 1001
      ⍝ Characters never equal numbers
      'A'∊65
0
      65∊'A'
0
      'AB'⍳65 66
3 3
      ⍝ Floats compare within ⎕CT
      1 2.5⍳1+1E¯14
3
      ⎕CT←1E¯13
      1 2.5⍳1+1E¯14
1
      ⎕CT←3E¯15
      1 2∊1.5
0 0
      1 2 3∊3.0 1E¯20
0 0 1
      ⍝ Simple scalar items match simple elements
      (1 2)(3)⍳3
2
      (1 2)(3)∊3
0 1
      (⊂,3)∊3
0
      3 4⍳(3)(4 5)
1 3
      (1 2)(3 4)(1 2)⍳(3 4)(1 2)(5 6)
2 1 4
      (1 2)(3 4)∊(3 4)5
0 1
      ⍝ Membership keeps the left argument's shape
      (2 3⍴⍳6)∊2 4 6
0 1 0
1 0 1
      1 2 3∊⍳0
0 0 0
      ⍴(⍳0)∊1 2
0
      'HELLO'∊'LO'
0 0 1 1 1
      ⍝ Many nested items, with and without the item table
      A←200⍴(1 2)(3 4)'AB'(5)
      B←100⍴(3 4)(9 9)'AB'
      6↑A⍳B
2 201 3 2 201 3
      +/A∊B
100
      +/B∊A
67
      ⍝ Many floats: the first position within ⎕CT, on either side of a value
      X←0.1×⍳1000
      Y←(X×1+1E¯15),X×1-1E¯15
      ∧/(X⍳Y)=(⍳1000),⍳1000
1
      +/X∊X×1+1E¯14
0
      (X,X)⍳X[500]×1-1E¯15
500
      ∧/((⍳1000)⍳(⍳1000)×1+1E¯15)=⍳1000
1
      ⎕CT←1E¯13
      +/X∊X×1+1E¯14
1000
      ⎕CT←0
      +/X∊X×1+1E¯15
0
      +/X∊X+0
1000
      ⎕CT←3E¯15
      ⍝ Integer searches through a direct table (a small range of values) and
      ⍝ through a hashed table over the smaller argument, beside the straight
      ⍝ search of one element at a time
      X←(⍳1000)-500
      Y←(¯600+⍳1200),¯9223372036854775807 9223372036854775807 0
      (X⍳Y)≡(⊂X)⍳¨Y
1
      (X∊Y)≡X∊¨⊂Y
1
      (Y∊X)≡Y∊¨⊂X
1
      (Y~X)≡(~Y∊¨⊂X)/Y
1
      10↑(1000⍴X)⍳¯500 ¯499 500 501,1000⍴0
1001 1 1000 1001 500 500 500 500 500 500
      ⎕IO←0
      10↑(1000⍴X)⍳¯500 ¯499 500 501,1000⍴0
1000 0 999 1000 499 499 499 499 499 499
      ⎕IO←1
      ⍝ Ranges on both sides of the switch to the direct tables
      A←(998⍴3),0 12191
      B←(998⍴3),0 12192
      C←(998⍴3),0 69535
      D←(998⍴3),0 69536
      P←¯1,⍳70000
      ∧/(A⍳P)=(⊂A)⍳¨P
1
      ∧/(B⍳P)=(⊂B)⍳¨P
1
      +/A∊P
999
      +/P∊C
2
      +/P∊D
2
      (P~C)≡(~P∊¨⊂C)/P
1
      (P~D)≡(~P∊¨⊂D)/P
1
      ⍝ A few sought among many, zeros and extreme values among them
      S←0 ¯7 5 (2*40) 9223372036854775807 ¯9223372036854775807 12 0
      L←(10000⍴(2*40)+⍳7),5 0 9223372036854775807
      S∊L
1 0 1 0 1 0 0 1
      S~L
¯7 1099511627776 ¯9223372036854775807 12
      S∩L
0 5 9223372036854775807 0
      +/L∊S
3
      (L~S)≡10000⍴(2*40)+⍳7
1
      ⍝ Floats one and more representable doubles apart, across many buckets
      ⍝ of the float table and across the binade at 1, beside the straight
      ⍝ search of one element at a time
      X←1+(2*¯52)×37×¯40+⍳300
      Y←1+(2*¯52)×¯3000+⍳9000
      (X⍳Y)≡(⊂X)⍳¨Y
1
      (Y⍳X)≡(⊂Y)⍳¨X
1
      (X∊Y)≡X∊¨⊂Y
1
      (Y∊X)≡Y∊¨⊂X
1
      ⎕CT←0
      (X⍳Y)≡(⊂X)⍳¨Y
1
      (Y∊X)≡Y∊¨⊂X
1
      (X∊Y)≡X∊¨⊂Y
1
      +/Y∊X
202
      ⎕CT←1E¯10
      (X⍳Y)≡(⊂X)⍳¨Y
1
      (Y∊X)≡Y∊¨⊂X
1
      (X∊Y)≡X∊¨⊂Y
1
      ⎕CT←3E¯15
      ⍝ Negative and large magnitudes, ¯0 and 0, through the table
      N←¯1E¯300×0
      Z←(-X),(1E300×X),(¯1E¯300×X),0
      W←(-Y),(1E300×Y),(¯1E¯300×Y),N
      (Z⍳W)≡(⊂Z)⍳¨W
1
      (W∊Z)≡W∊¨⊂Z
1
      ((100⍴0.5),N)⍳¯0.5,0,N
102 101 101
      ¯3↑((100⍴0.5),0)∊¯0.5,N
0 0 1
      ⍝ Integers beside floats, at and beyond 2*53
      I←(2*53)+¯50+⍳100
      F←(2*53)+2×¯30+⍳60
      (I⍳F)≡(⊂I)⍳¨F
1
      (F⍳I)≡(⊂F)⍳¨I
1
      (I∊F)≡I∊¨⊂F
1
      ⎕CT←0
      (I⍳F)≡(⊂I)⍳¨F
1
      (F∊I)≡F∊¨⊂I
1
      ⎕CT←3E¯15
      ⍝ Empty and one-element arguments, ⎕IO 0
      (⍳0)⍳0.5
1
      (,0.5)⍳0.5 1.5
1 2
      0.5∊⍳0
0
      ⍴(0⍴0.5)∊X
0
      ⎕IO←0
      (X⍳Y)≡(⊂X)⍳¨Y
1
      X⍳X[299],0.5
299 300
      ⎕IO←1
      ⍝ Small tables with many look-ups, on either side of the switch to
      ⍝ their fast path, beside the search of one element at a time
      Y←1+(2*¯52)×¯1200+⍳2399
      (X⍳Y)≡(⊂X)⍳¨Y
1
      (X∊Y)≡X∊¨⊂Y
1
      Y←1+(2*¯52)×¯1200+⍳2400
      (X⍳Y)≡(⊂X)⍳¨Y
1
      (X∊Y)≡X∊¨⊂Y
1
      (Y∊X)≡Y∊¨⊂X
1
      (X~Y)≡(~X∊¨⊂Y)/X
1
      (Y∩X)≡(Y∊¨⊂X)/Y
1
      B←1000⍴1 0
      (X⍳B)≡(⊂X)⍳¨B
1
      ∪X⍳B
40 301
      ⍝ The first of two equal entries, and ¯0 and 0, under ⎕CT and ⎕CT 0
      E←(1+2*¯52),1,2+⍳30
      ∪E⍳1000⍴1,(1+2*¯51),5
1 5
      ∪((100⍴0.5),N)⍳1000⍴¯0.5,0,N
102 101
      ∪(1000⍴¯0.5,0,N)∊(100⍴0.5),N
0 1
      ⎕CT←0
      ∪E⍳1000⍴1,(1+2*¯51),5
2 33 5
      ∪((100⍴0.5),N)⍳1000⍴¯0.5,0,N
102 101
      ∪(1000⍴¯0.5,0,N)∊(100⍴0.5),N
0 1
      (X⍳Y)≡(⊂X)⍳¨Y
1
      (Y∊X)≡Y∊¨⊂X
1
      ⎕CT←3E¯15
      ⍝ Integers beyond 2*53 sought in a small float table and floats in a
      ⍝ small integer table
      J←9007199254740992+¯600+⍳1200
      (F⍳J)≡(⊂F)⍳¨J
1
      (J∊F)≡J∊¨⊂F
1
      K←9007199254740992+¯50+⍳100
      G←(2*53)+¯400+⍳800
      (K⍳G)≡(⊂K)⍳¨G
1
      (G∊K)≡G∊¨⊂K
1
      (J[1199]-9007199254740992),K[99]-9007199254740992
599 49
      ⍝ Characters against numbers of each type, short and long: nothing is found
      C←'ab1',⎕UCS 48+?3000⍴60 ⋄ N←(1 0 1)(49 50 97)(49.5 97 0.5)(?3000⍴100)((?3000⍴100)÷2)(3000⍴1 0)
      ∧/¨((⊂C)⍳¨N)=⎕IO+⍴C
1 1 1 1 1 1
      ∧/¨(N⍳¨⊂C)=⎕IO+⍴¨N
1 1 1 1 1 1
      ∨/¨((⊂C)∊¨N),N∊¨⊂C
0 0 0 0 0 0 0 0 0 0 0 0
      'abc'⍳2 2⍴1 2 3 4
4 4
4 4
      (2 2⍴1 2 3 4)∊'abc'
0 0
0 0
      ''⍳1 2
1 1
      ⍬⍳'ab'
1 1
      ⍴''∊⍳3
0
      ⎕IO←0
      'abc'⍳1 2.5
3 3
      (,1)⍳,'a'
1
      ⎕IO←1
      

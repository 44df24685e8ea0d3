CLEAR WS
      ⍝ Float searches through tables larger than the caches, whose look-ups fetch
      ⍝ ahead: counts that end short of a whole stride, tolerant neighbours on
      ⍝ either side, ⎕CT 0 and ⎕IO 0
      X←(⍳40001)÷7
      Y←X×1+1E¯15
      (X⍳Y)≡⍳40001
1
      (X⍳⌽Y)≡⌽⍳40001
1
      K←?50000⍴40001
      (X⍳Y[K])≡K
1
      Z←Y,X+0.5÷7
      (X⍳Z)≡(⍳40001),40001⍴40002
1
      +/Z∊X
40001
      +/X∊Z
40001
      (Z~X)≡X+0.5÷7
1
      (Y∩Z)≡Y
1
      (∪X,Y)≡X
1
      ⎕CT←0
      +/X∊Y
0
      +/X∊Z
0
      (X⍳X[K])≡K
1
      (Y⍳Z)≡(⍳40001),40001⍴40002
1
      ⎕IO←0
      (X⍳X[K-1])≡K-1
1
      X⍳Y[0 40000]
40001 40001
      

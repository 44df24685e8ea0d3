CLEAR WS
      ⍝ Membership, without and intersection of integers through tables larger
      ⍝ than the caches, read a batch at a time: over either argument, counts
      ⍝ that leave a part batch, zero on either side
      X←(2*40)×⍳50001
      Y←(2*40)×(⍳100000)-25000
      +/Y∊X
50001
      +/X∊Y
50001
      ⍴Y~X
49999
      (X∩Y)≡X
1
      (Y~X)≡(2*40)×(¯25000+⍳25000),50001+⍳24999
1
      2↑(0,X)∊X,1
0 1
      ∧/(0,X,0)∊0,Y
1
      ⍝ Index of through a table of key and position pairs: the first of
      ⍝ repeated keys, zero apart from the table, misses beside hits, part batch
      X←(2*40)×(⍳50001)-1
      X[50001]←X[7]
      (X⍳X)≡(⍳50000),7
1
      (X⍳⌽X)≡7,⌽⍳50000
1
      X⍳0 1,(2*40)×¯1 50000 50001 6
1 50002 50002 50002 50002 7
      ⎕IO←0
      X⍳(2*40)×6 0 ¯1
6 0 50001
      

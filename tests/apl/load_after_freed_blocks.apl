CLEAR WS
      WORK←'precious' (⍳100)
      ⍝ Holes freed before a load belong to the old heap, not to the one loaded
      ⎕FX 'R←(FN TR GN) N'
TR
      ⎕FX 'R←H' 'R←H'
H
      H
WS FULL
H[1] R←H
|       ^
      ⍴TR ⊂⍬
WS FULL
      )RESET
      )SAVE w2
~\d{4}-\d\d-\d\d \d+\.\d\d\.\d\d
      ⎕CALL 1
VALENCE ERROR
|      ⎕CALL 1
|      ^
      )LOAD w2
~SAVED  \d{4}-\d\d-\d\d \d+\.\d\d\.\d\d
      ⎕WA>0
1
      ⍴WORK
2
      

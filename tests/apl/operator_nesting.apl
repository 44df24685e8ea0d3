CLEAR WS
      ⍝ Derived functions nest at most 100 deep; a deeper chain is refused
      ⍝ at once with SYSTEM LIMIT, typed or executed, and nothing is lost
      A←1 2 3
      T←'(',(∊700⍴⊂'+.'),'+)'
      12↑3⊃⎕EC T
SYSTEM LIMIT
      12↑3⊃⎕EC '+',(101⍴'¨'),'1'
SYSTEM LIMIT
      ⍴⍎'+',(99⍴'¨'),'1'

      1 (+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.×) 1
1
      +¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨1
SYSTEM LIMIT
|      +¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨
|      ¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨¨1
      ⍝ A chain of 200000 operators ends at once
      12↑3⊃⎕EC '+',(200000⍴'¨'),'1'
SYSTEM LIMIT
      A≡A
1
      A
1 2 3
      ⍝ Binding f.g may move the heap: the record of f is freed where it lies
      )CLEAR 200K
WS Size = 200KB
CLEAR WS
      A←140000⍴' '
      ⍴1 2 3 (+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.×) 1 2 3

      ⍴A
140000
      

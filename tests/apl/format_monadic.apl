CLEAR WS
      ⍝ Monadic format gives the characters the session shows for a value.
      ⍕123
123
      ⍴⍕123
3
      ⍕1 2 3
1 2 3
      ⍕2.5
2.5
      ⍕1÷3
0.3333333333
      ⎕PP←4
      ⍕1÷3
0.3333
      ⎕PP←10
      ⍕'ABC'
ABC
      ⍴⍕2 3⍴'ABCDEF'
2 3
      ⍝ A matrix keeps one row per displayed line.
      ⍕2 2⍴1 2 3 4
1 2
3 4
      ⍴⍕2 2⍴1 2 3 4
2 3
      ⍕2 2⍴1.5 10.25 ¯2 3
 1.5 10.25
¯2    3
      ⍴⍕2 2⍴1.5 10.25 ¯2 3
2 10
      ⍝ Higher ranks keep their leading axes; planes are shown apart as usual.
      ⍕2 2 3⍴⍳12
 1  2  3
 4  5  6

 7  8  9
10 11 12
      ⍴⍕2 2 3⍴⍳12
2 2 8
      ⍴⍕⍳0
0
      ⍴⍕0 3⍴0
0 3
      ⍝ A nested value gives a vector, or a matrix when an item has rank 2 or more.
      ⍕(1 2)(3 4)
1 2  3 4
      ⍴⍴⍕(1 2)(3 4)
1
      ⍕1 (2 2⍴5)
1   5 5
    5 5
      ⍴⍕1 (2 2⍴5)
2 8
      ⍴⍴⍕1 (2 2⍴5)
2
      ⍕(2 2⍴1)(3 3⍴2)
1 1   2 2 2
1 1   2 2 2
|      2 2 2
      ⍴⍕(2 2⍴1)(3 3⍴2)
3 12
      ⍴⍴⍕⊂⊂2 2⍴5
2
      ⍕1 'A' 2
1 A 2
      ⍴⍕0⍴⊂'AB'
0
      X←⍕(1 2)('AB')
      X
1 2  AB
      ⍴X
8
      

CLEAR WS
      ⍝ Square systems
      (2 2⍴1 2 3 4)⌹2 2⍴1 0 0 1
1 2
3 4
      ⌹2 2⍴2 0 0 4
0.5 0
0   0.25
      ⌹2 2⍴0 1 1 0
0 1
1 0
      ⌹2 2⍴4 7 2 6
 0.6 ¯0.7
¯0.2  0.4
      5 6⌹2 2⍴1 2 3 4
¯4 4.5
      ⌹4
0.25
      ⌹,4
0.25
      ⌹1 1⍴0.5
2
      ⍝ Singular matrices, however rounding leaves their pivots
      ⌹2 2⍴1 2 2 4
DOMAIN ERROR
|      ⌹2 2⍴1 2 2 4
|      ^
      ⌹3 3⍴⍳9
DOMAIN ERROR
|      ⌹3 3⍴⍳9
|      ^
      ⌹3 3⍴0.1×⍳9
DOMAIN ERROR
|      ⌹3 3⍴0.1×⍳9
|      ^
      ⌹2 2⍴0
DOMAIN ERROR
|      ⌹2 2⍴0
|      ^
      ⍝ Least squares when there are more equations than unknowns
      1 2 3⌹3 1⍴1 1 1
2
      1 2 3⌹1 1 1
2
      ⌹3 2⍴1 0 0 1 1 1
 0.6666666667 ¯0.3333333333 0.3333333333
¯0.3333333333  0.6666666667 0.3333333333
      1 2 2⌹3 2⍴1 1 1 2 1 3
0.6666666667 0.5
      X←(4 2⍴1 0 2 1 3 5 1 1)⌹4 2⍴1 1 1 2 1 3 1 4
      ⍴X
2 2
      ⌹1 2 3
0.07142857143 0.1428571429 0.2142857143
      ⍝ Results of no elements
      ⍴(0 2⍴0)⌹0 0⍴0
0 2
      ⍴(3 0⍴0)⌹3 3⍴⍳9
3 0
      ⍝ What it refuses
      ⌹3 2⍴1
DOMAIN ERROR
|      ⌹3 2⍴1
|      ^
      ⌹2 3⍴1
DOMAIN ERROR
|      ⌹2 3⍴1
|      ^
      1 2⌹3 1⍴1
LENGTH ERROR
|      1 2⌹3 1⍴1
|         ^
      (2 2 2⍴1)⌹2 2⍴1
RANK ERROR
|      (2 2 2⍴1)⌹2 2⍴1
|               ^
      ⌹(1 2)(3 4)
DOMAIN ERROR
|      ⌹(1 2)(3 4)
|      ^
      ⌹'AB'
DOMAIN ERROR
|      ⌹'AB'
|      ^
      ⌹[1]2 2⍴1
AXIS ERROR
|      ⌹[1]2 2⍴1
|      ^
      

CLEAR WS
      ⍝ A single number is the precision; the width is one more than the widest number.
      2⍕3.14159
 3.14
      '[',(2⍕3.14159),']'
[ 3.14]
      '[',(2⍕3.14159 ¯12.5 100),']'
[ 3.14 ¯12.50 100.00]
      '[',(0⍕12 0 0.3 0.7),']'
[  12 0 0  1]
      ⍝ Width and precision; below 1 there is no integer digit; halves round up.
      '[',(10 2⍕0.125),']'
[       .13]
      '[',(5 2⍕0.5 ¯0.5),']'
[  .50 ¯.50]
      '[',(8 2⍕1.005 ¯0.001),']'
[    1.01     .00]
      '[',(6 0⍕2.5 123),']'
[     3   123]
      ⍝ A carry out of the first digit adds one; what rounds to zero shows no sign.
      '[',(7 2⍕9.995 99.999 0.0049 ¯0.001),']'
[  10.00 100.00    .00    .00]
      ⍝ A negative precision asks for the exponent form: a three-digit exponent, a blank after a non-negative one.
      '[',(10 ¯3⍕12345),']'
[ 1.23E004 ]
      '[',(16 ¯3⍕0.000123),']'
[       1.23E¯004]
      '[',(16 ¯1⍕¯2.5),']'
[         ¯2E000 ]
      '[',(16 ¯3⍕0),']'
[       0.00E000 ]
      '[',(¯2⍕1E100 ¯1E¯100),']'
[ 1.0E100  ¯1.0E¯100]
      ⍝ A pair per column, or one pair for all; a scalar gives a vector.
      M←2 2⍴1.5 2.25 ¯3 4
      '[',(5 2 6 3⍕M),']'
[ 1.50 2.250]
[¯3.00 4.000]
      '[',(6 1⍕M),']'
[   1.5   2.3]
[  ¯3.0   4.0]
      '[',(0 1 4 0⍕M),']'
[  1.5   2]
[ ¯3.0   4]
      ⍴5 2⍕7
5
      ⍴5 2⍕2 3 4⍴1
2 3 20
      ⍝ Characters and the text items of a mixed array.
      '[',(3 0⍕'ab'),']'
[a  b  ]
      '[',(6 1⍕1.5 'abc' 2),']'
[   1.5abc      2.0]
      '[',(10 1⍕2 1⍴'abcdefgh' 5),']'
[  abcdefgh]
[       5.0]
      6 1⍕2 1⍴'abcdefgh' 5
DOMAIN ERROR
|      6 1⍕2 1⍴'abcdefgh' 5
|         ^
      ⍝ Overflow: DOMAIN ERROR while ⎕FC[4] is 0, else that character fills the field.
      3 0⍕1E20
DOMAIN ERROR
|      3 0⍕1E20
|         ^
      ⎕FC[4]←'*'
      '[',(3 0⍕1E20 5),']'
[***  5]
      ⎕FC←'.,*0_¯'
      ⍝ ⎕FC gives the decimal point and the negative sign.
      ⎕FC[1 6]←',-'
      '[',(6 2⍕¯1.5),']'
[ -1,50]
      ⎕FC←'.,*0_¯'
      ⍝ Faults of the left argument.
      5 2 6 3⍕2 3⍴⍳6
LENGTH ERROR
|      5 2 6 3⍕2 3⍴⍳6
|             ^
      1 2 3⍕4
LENGTH ERROR
|      1 2 3⍕4
|           ^
      (2 2⍴1)⍕4
RANK ERROR
|      (2 2⍴1)⍕4
|             ^
      ¯5 2⍕4
DOMAIN ERROR
|      ¯5 2⍕4
|          ^
      1.5⍕4
DOMAIN ERROR
|      1.5⍕4
|         ^
      5 2⍕2 2⍴⊂2 2⍴1
DOMAIN ERROR
|      5 2⍕2 2⍴⊂2 2⍴1
|         ^
      5 2⍕⊂1 2
DOMAIN ERROR
|      5 2⍕⊂1 2
|         ^
      ⍝ Pictures: 5 hides leading and trailing zeros, 0 shows zeros up to the point, 9 shows its zero.
      P←'555,550.00'
      '[',(P⍕1234.567),']'
[  1,234.57]
      '[',(P⍕5),']'
[      5.00]
      '[',(P⍕0.25),']'
[      0.25]
      '[',('05.50'⍕5 0.25),']'
[05.0000.25]
      '[',('99.99'⍕5 0),']'
[05.00     ]
      '[',('55.55'⍕5),']'
[ 5   ]
      '[',('$555.00'⍕5),']'
[$  5.00]
      ⍝ Decorators: 1 for negative numbers only, 2 for the others, 3 against the number, 4 in their places.
      '[',('(5551)'⍕¯12.5 12.5),']'
[  (13)   13 ]
      '[',('¯5552'⍕12.5 ¯12.5),']'
[  ¯13   13]
      '[',('<3555>'⍕7),']'
[   <7>]
      '[',('$4555.00'⍕12.5),']'
[$  12.50]
      '$4555.00'⍕¯12.5
DOMAIN ERROR
|      '$4555.00'⍕¯12.5
|                ^
      '55555'⍕¯12.3
DOMAIN ERROR
|      '55555'⍕¯12.3
|             ^
      ⍝ Blank positions, copied characters, star fill and fields ended by 6.
      '[',('555_55'⍕12345),']'
[123 45]
      '[',('55x55'⍕1234),']'
[12x34]
      '[',('185'⍕¯5),']'
[**5]
      '[',('8.85'⍕1.5),']'
[1.5*]
      '[',('556/55'⍕1 2⍴12 34),']'
[ 12/34]
      '[',('a 556 b 55'⍕1 2⍴7 8),']'
[a   7 b  8]
      '5.5E7'⍕1
NONCE ERROR
|      '5.5E7'⍕1
|             ^
      '55 55'⍕1 2 3
LENGTH ERROR
|      '55 55'⍕1 2 3
|             ^
      'ab'⍕1
DOMAIN ERROR
|      'ab'⍕1
|          ^
      (1 2⍴'55')⍕1
RANK ERROR
|      (1 2⍴'55')⍕1
|                ^
      ''⍕1
DOMAIN ERROR
|      ''⍕1
|        ^
      '55'⍕'a'
DOMAIN ERROR
|      '55'⍕'a'
|          ^
      ⍝ The second primitive: width first, a 0 before the point, stars for overflow.
      '[',(10 2⍺0.125),']'
[      0.13]
      '[',(5 2⍺0.5 ¯0.5),']'
[ 0.50¯0.50]
      '[',(5⍺12.7),']'
[   13]
      '[',(3 0⍺1E20),']'
[***]
      5 6⍺1
DOMAIN ERROR
|      5 6⍺1
|         ^
      ⍬⍺1
DOMAIN ERROR
|      ⍬⍺1
|       ^
      (1 1⍴5)⍺1
RANK ERROR
|      (1 1⍴5)⍺1
|             ^
      5⍺'a'
DOMAIN ERROR
|      5⍺'a'
|       ^
      ⍝ Its pictures: 9, Z, point, comma, quoted text shown for negative numbers.
      '[',('99.99'⍺12.345 ¯5.5),']'
[12.3505.50]
      '[',('ZZ9.99'⍺12.345 5.5),']'
[ 12.35  5.50]
      '[',('ZZ,ZZ9'⍺1234.5 12),']'
[ 1,235    12]
      '[',('99;ZZZ'⍺2 2⍴1 2 3 4),']'
[01  2]
[03  4]
      '[',('Z9''CR'''⍺5 ¯5),']'
[ 5   5CR]
      '[',('|ZZ9'⍺12.345),']'
[ 012]
      '[',('ZZ9|'⍺12.345),']'
[  12]
      '[',('⌊99'⍺12.345),']'
[ 12]
      '[',('99'⍺123),']'
[**]
      '⌊⌊9'⍺1
DOMAIN ERROR
|      '⌊⌊9'⍺1
|           ^
      '||9'⍺1
DOMAIN ERROR
|      '||9'⍺1
|           ^
      '9.99⌊'⍺1
DOMAIN ERROR
|      '9.99⌊'⍺1
|             ^
      ';99'⍺1
DOMAIN ERROR
|      ';99'⍺1
|           ^
      '99;9;9'⍺1 2
LENGTH ERROR
|      '99;9;9'⍺1 2
|              ^
      'abc'⍺1
DOMAIN ERROR
|      'abc'⍺1
|           ^
      

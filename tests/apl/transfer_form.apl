CLEAR WS
      ⍝ the fixed form (1) and the extended form (2) of variables and functions
      A←2 3⍴⍳6
      1 ⎕TF 'A'
NA 2 2 3 1 2 3 4 5 6
      2 ⎕TF 'A'
A←2 3⍴1 2 3 4 5 6
      T←'abc'
      1 ⎕TF 'T'
CT 1 3 abc
      E←⍳0
      2 ⎕TF 'E'
E←0⍴0
      EC←''
      2 ⎕TF 'EC'
EC←''
      S←5
      2 ⎕TF 'S'
S←5
      B←(1 2)(3 4)
      2 ⎕TF 'B'
B←(1 2) (3 4)
      C←⊂1 2
      2 ⎕TF 'C'
C←⊂1 2
      ⍴1 ⎕TF 'B'
0
      ⍴1 ⎕TF 'XYZ'
0
      ⎕PP←5
      F←0.1 ¯2.5 1E20
      1 ⎕TF 'F'
NF 1 3 0.1 ¯2.5 1E20
      2 ⎕TF 'F'
F←0.1 ¯2.5 1E20
      Q←'it''s'
      2 ⎕TF 'Q'
Q←'it''s'
      1 ⎕TF 'NX 0 7'
X
      X
7
      ⍴X

      1 ⎕TF 'NX 1 0'
X
      ⎕DR X
1
      ⍴1 ⎕TF 'NX 1 3 1 2'
0
      ⍴1 ⎕TF 'CX 1 5 ab'
0
      1 ⎕TF 'CX 2 2 2 abcd'
X
      X
ab
cd
      1 ⎕TF 'N⎕IO 0 0'
⎕IO
      ⎕IO
0
      1 ⎕TF 'N⎕IO 0 5'
DOMAIN ERROR
|      1 ⎕TF 'N⎕IO 0 5'
|        ^
      1 ⎕TF 'NX 64 1'
SYSTEM LIMIT
|      1 ⎕TF 'NX 64 1'
|        ^
      3 ⎕TF 'A'
DOMAIN ERROR
|      3 ⎕TF 'A'
|        ^
      (1 1) ⎕TF 'A'
RANK ERROR
|      (1 1)⎕TF 'A'
|           ^
      1 ⎕TF 5
DOMAIN ERROR
|      1 ⎕TF 5
|        ^
      ∇R←INC X
[1] R←X+1
[2] ∇
      1 ⎕TF 'INC'
FINC 2 2 7 R←INC XR←X+1
      2 ⎕TF 'INC'
⎕FX 'R←INC X' 'R←X+1'
      )ERASE INC
      1 ⎕TF 'FINC 2 2 7 R←INC XR←X+1  '
INC
      INC 4
5
      1 ⎕TF '⎕IO'
N⎕IO 0 0
      2 ⎕TF '⎕PP'
⎕PP←5
      1 ⎕TF 'NA 1 3 1.5 ¯2 3'
A
      A
1.5 ¯2 3
      V←,5
      2 ⎕TF 'V'
V←1⍴5
      ⍝ a vector of one element comes back a vector
      K←⎕EX 'V'
      2 ⎕TF 'V←1⍴5'
V
      ⍴V
1
      ⍝ integers past 2^53 come back whole, and integers
      W←9007199254740993 ¯9223372036854775807 1
      T←2 ⎕TF 'W'
      K←⎕EX 'W'
      2 ⎕TF T
W
      ((↑W)-9007199254740992),⎕DR W
1 2
      T←1 ⎕TF 'W'
      K←⎕EX 'W'
      1 ⎕TF T
W
      ((↑W)-9007199254740992),⎕DR W
1 2
      2 ⎕TF '⎕LX'
⎕LX←''
      ⎕LX←'A'
      1 ⎕TF '⎕LX'
C⎕LX 0 A
      2 ⎕TF '⎕CT'
⎕CT←3E¯15
      1 ⎕TF 'C⎕LX 1 2 XY'
⎕LX
      ⎕LX
XY
      ⍴2 ⎕TF '⎕AI'
0
      ⍝ a form that fails leaves the old object as it was
      X←'keep'
      ⍴1 ⎕TF 'NX 1 3 1 2'
0
      ⍴1 ⎕TF 'FX 2 1 3 R←'
0
      X
keep
      

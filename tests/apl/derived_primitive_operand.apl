CLEAR WS
      ⍝ A primitive applied as the operand of a derived function (a primitive given a list of axes, each of one, a defined operator's operand) runs with the heap's holes as they stand
      M←2 3 4⍴⍳24
      A←⍳1000
      B←⍳10
      ⎕EX 'A'
1
      ,[1 2]M
 1  2  3  4
 5  6  7  8
 9 10 11 12
13 14 15 16
17 18 19 20
21 22 23 24
      ⍴,[2 3]M
2 12
      ⍴,[⍳0]M
2 3 4 1
      (2 3⍴100)+[1 2]M
101 102 103 104
105 106 107 108
109 110 111 112

113 114 115 116
117 118 119 120
121 122 123 124
      ⍴⊂[1 3]M
3
      1 1↑[1 3]M
1
5
9
      ⍴¨,[2 3]¨M M
2 12  2 12
      ⍴¨¨,[2 3]¨¨⊂M M
2 12  2 12
      ⍝ Axis errors are reported at the function
      ,[1 5]M
AXIS ERROR
|      ,[1 5]M
|      ^
      M,[1 2]M
AXIS ERROR
|      M,[1 2]M
|       ^
      ⌽[1 2]M
AXIS ERROR
|      ⌽[1 2]M
|      ^
      (2 3⍴1)+[1 3]M
LENGTH ERROR
|      (2 3⍴1)+[1 3]M
|             ^
      ,[2 5]¨M M
AXIS ERROR
|      ,[2 5]¨M M
|            ^
      ⍝ Nothing stays held after an error: the free workspace is the same after the same error again
      ,[1 5]M
AXIS ERROR
|      ,[1 5]M
|      ^
      W←0
      W←⎕WA
      ,[1 5]M
AXIS ERROR
|      ,[1 5]M
|      ^
      W-⎕WA
0
      ∇Z←(F OP)X
[1] Z←F X
[2] ∇
      ∇Z←(F TWICE)X
[1] Z←F F X
[2] ∇
      ∇Z←L(F AND)R
[1] Z←L F R
[2] ∇
      - OP 1
¯1
      ,[1 2] OP M
 1  2  3  4
 5  6  7  8
 9 10 11 12
13 14 15 16
17 18 19 20
21 22 23 24
      1 1↑[1 3] AND M
1
5
9
      (2 3⍴100)+[1 2] AND M
101 102 103 104
105 106 107 108
109 110 111 112

113 114 115 116
117 118 119 120
121 122 123 124
      10 - AND 1
9
      (,[2 3]¨) OP M M
 1  2  3  4  5  6  7  8  9 10 11 12    1  2  3  4  5  6  7  8  9 10 11 12
13 14 15 16 17 18 19 20 21 22 23 24   13 14 15 16 17 18 19 20 21 22 23 24
      ⍝ An operand that is itself derived from a primitive operand
      (- OP) OP 3
¯3
      (- OP) TWICE 3
3
      ,[1 2] TWICE M
1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24
      (,[2 3]¨) TWICE ⊂M M
AXIS ERROR
TWICE[1] Z←F F X
|             ^
      ,[1 5] OP M
AXIS ERROR
OP[1] Z←F X
|        ^
      )SI
OP[1] *
TWICE[1] *
      )RESET
      ⍝ Suspended inside the operator: the line restarts with its operand bound
      W←⎕WA
      ÷ OP 0
DOMAIN ERROR
OP[1] Z←F X
|        ^
      )SI
OP[1] *
      X←4
      →1
0.25
      )SI
      W-⎕WA
0
      ÷[1 2] OP 0
AXIS ERROR
OP[1] Z←F X
|        ^
      )SI
OP[1] *
      )RESET
      W-⎕WA
0
      ⍝ Executed text that applies the operator again inside its own application
      ⍎ OP '⍎ OP ''1+1'''
2
      ⍎ OP '- OP ⍎ OP ''1÷0'''
⍎ DOMAIN ERROR
|      1÷0
|       ^
      )SI
OP[1] *
OP[1]
      )RESET
      ⍎[1 2] OP '1'
AXIS ERROR
OP[1] Z←F X
|        ^
      )RESET
      ⍝ Saved while suspended, loaded and resumed
      ÷ OP 0
DOMAIN ERROR
OP[1] Z←F X
|        ^
      )SAVE ./OPHELD
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      )LOAD ./OPHELD
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )SI
OP[1] *
      X←8
      →1
0.125
      )SI
      ⍝ In a full workspace whose holes the application needs, the operand is found where compaction leaves it
      )CLEAR 1M
WS Size = 1.0MB
CLEAR WS
      ∇Z←(F OP)X
[1] Z←F X
[2] ∇
      A←⍳50000
      D←⍳20000
      B←⍳10
      C←⍳((⎕WA)÷8)-20000
      ⎕EX 'A'
1
      +/- OP D
¯200010000
      +/,(2 10000⍴1)-[1 2]2 10000⍴D
¯199990000
      ⍴,[2 3] OP 2 2 5000⍴D
2 10000
      ⍴¨,[2 3]¨(2 2 5000⍴D)(2 3 4⍴1)
2 10000  2 12
      ⍴⊂[1 3] OP 2 2 5000⍴D
2
      ⍝ The heap top a few hundred bytes short of the operand stack, the holes behind it: a function's axes, a list or one, are read without room above the heap top
      )CLEAR 1M
WS Size = 1.0MB
CLEAR WS
      M←2 3 4⍴⍳24
      N←2 2⍴⊂1 2
      A←⍳50000
      C←⍳⌊((⎕WA)-560)÷8
      ⎕EX 'A' ⋄ ⍴,[1 2]M
1
6 4
      ⎕EX 'C'
1
      A←⍳50000
      C←⍳⌊((⎕WA)-560)÷8
      ⎕EX 'A' ⋄ 1 1↑[1 3]M
1
1
5
9
      ⎕EX 'C'
1
      A←⍳50000
      C←⍳⌊((⎕WA)-560)÷8
      ⎕EX 'A' ⋄ ⍴(2 3⍴1)+[1 2]M
1
2 3 4
      ⎕EX 'C'
1
      A←⍳50000
      C←⍳⌊((⎕WA)-560)÷8
      ⎕EX 'A' ⋄ ⊃[1 2]N
1
AXIS ERROR
|      ⎕EX 'A' ⋄ ⊃[1 2]N
|                ^
      ⎕EX 'C'
1
      A←⍳50000
      C←⍳⌊((⎕WA)-560)÷8
      ⎕EX 'A' ⋄ 1↑[1]M
1
1  2  3  4
5  6  7  8
9 10 11 12
      ⍝ A saved workspace whose words for the records an application holds while it runs are not zero (written there after the save, in an image without the check that would refuse the change): the load empties them
      )CLEAR
CLEAR WS
      ∇Z←(F OP)X
[1] Z←F X
[2] ∇
      )SAVE ./HELD
~[-0-9/.:]+ [-0-9/.:]+
      )HOST truncate -s -16 HELD && printf '\050\043\000\000\000\000\000\000' | dd of=HELD bs=1 seek=5144 conv=notrunc 2>/dev/null

      )LOAD ./HELD
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      - OP 1
¯1
      ÷ OP 0
DOMAIN ERROR
OP[1] Z←F X
|        ^
      )SAVE ./HELD
~[-0-9/.:]+ [-0-9/.:]+
      )HOST truncate -s -16 HELD && printf '\050\043\000\000\000\000\000\000' | dd of=HELD bs=1 seek=5152 conv=notrunc 2>/dev/null

      )LOAD ./HELD
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )SI
OP[1] *
      1÷0
DOMAIN ERROR
|      1÷0
|       ^
      ,[1 2] OP 2 3⍴⍳6
1 2 3 4 5 6
      )SAVE ./HELD
~[-0-9/.:]+ [-0-9/.:]+
      )HOST od -A n -t x8 -j 5144 -N 16 HELD
 0000000000000000 0000000000000000
      

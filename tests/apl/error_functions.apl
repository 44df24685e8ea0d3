CLEAR WS
      ⍝ A clear workspace holds no error: ⎕EM is 3 empty rows
      ⍴⎕EM
3 0
      ⎕ET
0 0
      ⎕LER
0 0
      ⍴⎕ERM
0
      ⍝ An event type of the table signals its error with the standard message
      ⎕ES 5 4
DOMAIN ERROR
|      ⎕ES 5 4
|      ^
      ⎕ET
5 4
      ⎕LER
11 0
      ⎕EM
DOMAIN ERROR
|      ⎕ES 5 4
|      ^
      ⍴⎕EM
3 13
      ⎕ES 1 13
SYSTEM LIMIT
|      ⎕ES 1 13
|      ^
      ⍝ A text is a user error of event type 0 1; with a left argument the text replaces the message
      ⎕ES 'MINE'
MINE
|      ⎕ES 'MINE'
|      ^
      ⎕ET
0 1
      ⎕LER
15 0
      'BAD' ⎕ES 5 4
BAD
|      'BAD' ⎕ES 5 4
|            ^
      ⎕ET
5 4
      ⍝ An event type outside the table has no standard message
      ⎕ES 9 9
|      ⎕ES 9 9
|      ^
      ⎕ET
9 9
      ⍝ Empty arguments do nothing; 0 0 clears the last error
      ⎕ES ⍳0

      ⎕ES ''

      'X' ⎕ES ⍳0

      ⎕ES 0 0

      ⎕ET
0 0
      ⎕LER
0 0
      ⍴⎕EM
3 0
      ⍝ ⎕ERS signals an error number, with the event type the table gives it
      ⎕ERS 11
DOMAIN ERROR
|      ⎕ERS 11
|      ^
      ⎕ET
5 4
      ⎕ERS 16
NONCE ERROR
|      ⎕ERS 16
|      ^
      ⎕ET
0 1
      'OWN TEXT' ⎕ERS 4
OWN TEXT
|      'OWN TEXT' ⎕ERS 4
|                 ^
      ⎕ET
5 2
      ⎕ERS 99
UNKNOWN ERROR TYPE
|      ⎕ERS 99
|      ^
      ⎕LER
99 0
      ⎕ERS ¯3
|      ⎕ERS ¯3
|      ^
      ⎕ERS 0

      ⎕ET
0 0
      ⍝ Argument errors
      ⎕ES 5
RANK ERROR
|      ⎕ES 5
|      ^
      ⎕ES 1 2 3
LENGTH ERROR
|      ⎕ES 1 2 3
|      ^
      ⎕ES 1.5 2
DOMAIN ERROR
|      ⎕ES 1.5 2
|      ^
      'AB' ⎕ES 'X'
DOMAIN ERROR
|      'AB' ⎕ES 'X'
|           ^
      (2 2⍴'AB') ⎕ES 5 4
RANK ERROR
|      (2 2⍴'AB')⎕ES 5 4
|                ^
      5 ⎕ES 5 4
DOMAIN ERROR
|      5 ⎕ES 5 4
|        ^
      ⎕ERS 'A'
DOMAIN ERROR
|      ⎕ERS 'A'
|      ^
      ⎕ERS 2 2⍴1
RANK ERROR
|      ⎕ERS 2 2⍴1
|      ^
      ⎕ES 2 2⍴'AB'
RANK ERROR
|      ⎕ES 2 2⍴'AB'
|      ^
      ⍝ Inside a function the error is reported in its caller
      ∇F
[1] ⎕ES 5 4
[2] ∇
      ∇G
[1] 'G1'
[2] F
[3] 'G3'
[4] ∇
      G
G1
DOMAIN ERROR
G[2] F
     ^
      ⎕LER
11 2
      →
      ⍝ :CatchIf reads ⎕ET inside :Try
      ∇R←T X
[1] :Try
[2] ⎕ES X
[3] R←'none'
[4] :CatchIf ⎕ET≡5 4
[5] R←'domain'
[6] :CatchIf ⎕ET≡0 1
[7] R←'user ',⎕ERM
[8] :CatchAll
[9] R←'other ',⍕⎕ET
[10] :EndTry
[11] ∇
      T 5 4
domain
      T 'MINE'
user MINE
T[2]   ⎕ES X
|       ^
      T 5 3
other 5 3
      ∇R←U
[1] :Try
[2] F
[3] :CatchIf ⎕ET≡5 4
[4] R←'caught in U'
[5] :EndTry
[6] ∇
      U
caught in U
      ⍝ ⎕ERX sets the line an error branches to, inside a function only
      ∇H
[1] ⎕←⎕ERX 4
[2] F
[3] 'not here'
[4] 'trapped ',⍕⎕ET
[5] ∇
      H
0
trapped 5 4
      ⎕ERX 3
DOMAIN ERROR
|      ⎕ERX 3
|      ^
      ∇K
[1] ⎕ERX 16777216
[2] ∇
      K
DOMAIN ERROR
K[1] ⎕ERX 16777216
     ^
      →
      2⊃⎕EC '⎕ES 5 4'
5 4
      ⍝ The report's lines are joined by carriage returns; a nested display
      ⍝ shows them as blanks, as ⍕ does, and keeps its own rows whole
      ⎕EC '1÷0'
0  5 4  DOMAIN ERROR       1÷0        ^
      1 ('AB CD',(⎕UCS 13),'x') 2
1 AB CD x 2
      ⍝ An empty message is shown as an empty line
      '' ⎕ES 5 4

|      '' ⎕ES 5 4
|         ^
      ⎕ET
5 4
      

CLEAR WS
      ⍝ Loop lines of different lengths run in turn: a short line after a long one, a long one after a short one
      ∇R←MIXED N;I;LONG
[1] R←⍬
[2] :For I :In ⍳N
[3] LONG←'a long line with a long constant in it, longer than the others'
[4] R←R,I
[5] R←R,⍴LONG
[6] :EndFor
[7] ∇
      MIXED 3
1 62 2 62 3 62
      ⍝ An error on a short line run after a long one shows that line and its caret alone
      ∇R←SHORTBAD N;I;T
[1] R←0
[2] :For I :In ⍳N
[3] T←'a long line that runs first on every pass of the loop, before the short one'
[4] R←R+÷I-2
[5] :EndFor
[6] ∇
      SHORTBAD 3
DOMAIN ERROR
SHORTBAD[4]   R←R+÷I-2
|                  ^
      R
¯1
      ∇SHORTBAD[4]R←R+I∇
      →4
4
      ⍝ A stop on the short line of a loop, resumed each time; the suspended line is listed
      ∇R←STOPPED N;I;T
[1] R←0
[2] :For I :In ⍳N
[3] T←'a long line that runs before the line with the stop on it'
[4] R←R+I
[5] :EndFor
[6] ∇
      4 ⎕STOP 'STOPPED'
4
      STOPPED 2
STOPPED[4]
      ⎕LC
4
      →⎕LC
STOPPED[4]
      I
2
      →⎕LC
3
      0 ⎕STOP 'STOPPED'

      ⍝ A branch loop whose lines grow: each copy is longer than the last
      ∇R←GROWING N;I
[1] R←I←0
[2] TOP:I←I+1
[3] R←R+I
[4] R←R+I×0×'a constant that makes this line the longest of the loop by far'≡'x'
[5] →TOP×⍳I<N
[6] ∇
      GROWING 4
10
      3 4 ⎕TRACE 'GROWING'
3 4
      GROWING 2
GROWING[3] 1
GROWING[4] 1
GROWING[3] 3
GROWING[4] 3
3
      0 ⎕TRACE 'GROWING'

      ⍝ The workspace saved while a loop is suspended on a short line loads and resumes
      ∇R←SAVED N;I;T
[1] R←0
[2] :For I :In ⍳N
[3] T←'a long line that runs first on every pass of the loop, before the short one'
[4] R←R+÷I-2
[5] :EndFor
[6] ∇
      SAVED 3
DOMAIN ERROR
SAVED[4]   R←R+÷I-2
|               ^
      )SAVE LOOPWS
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      )LOAD LOOPWS
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )SI
SAVED[4] *
      ⎕LC
4
      I
2
      →⎕LC+1
0
      )SI
      ⍝ A loop suspended on its short line, its long line made short and the failing line mended, resumes with the new lines
      ∇R←REDEF N;I;T
[1] R←0
[2] :For I :In ⍳N
[3] T←'a long line that runs before the failing line in every pass'
[4] R←R+÷I-2
[5] :EndFor
[6] ∇
      REDEF 3
DOMAIN ERROR
REDEF[4]   R←R+÷I-2
|               ^
      ∇REDEF[3]T←1∇
      ∇REDEF[4]R←R+I×10∇
      →⎕LC
49
      )SI
      )OFF

CLEAR WS
      ⍝ Constants come out whole every time a line runs them, of every type
      ∇R←CONSTANTS
[1] R←⍬
[2] :For I :In ⍳2
[3] ⎕←1 0 1 ⋄ ⎕←0 ⋄ ⎕←¯3 4 1E18 ⋄ ⎕←¯9223372036854775807 ⋄ ⎕←2.5 ¯0.125 ⋄ ⎕←1E¯300
[4] ⎕←'a' ⋄ ⎕←'abc' ⋄ ⎕←⍴⍬ ⋄ ⎕←'' ⋄ ⎕←⍴'' ⋄ ⎕←1 2,'x' ⋄ ⎕←(1 2)(3 4)
[5] ⎕←(+/B65),⍴B65←1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 ⋄ ⎕←(+/B64),⍴B64←1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0
[6] :EndFor
[7] ∇
      CONSTANTS
1 0 1
0
¯3 4 1E18
¯9223372036854775807
2.5 ¯0.125
1E¯300
a
abc
0

0
1 2 x
1 2  3 4
22 65
32 64
1 0 1
0
¯3 4 1E18
¯9223372036854775807
2.5 ¯0.125
1E¯300
a
abc
0

0
1 2 x
1 2  3 4
22 65
32 64

      ⍝ A loop over an empty vector runs no line of its body and leaves the name alone
      ∇R←EMPTY V;I
[1] R←'none' ⋄ I←'kept'
[2] :For I :In V
[3] R←'ran'
[4] :EndFor
[5] R←R I
[6] ∇
      EMPTY ⍬
none kept
      EMPTY ''
none kept
      EMPTY 7
ran 7
      ⍝ ⎕LC inside loops: the line running, in a :For loop and in a branch loop
      ∇R←WHERE;I
[1] R←⍬
[2] :For I :In ⍳3
[3] R←R,⎕LC
[4] :EndFor
[5] I←0
[6] TOP:R←R,⎕LC ⋄ I←I+1
[7] →TOP×⍳I<3
[8] ∇
      WHERE
3 3 3 6 6 6
      ⍝ A branch to 0, to a line past the end or to a negative line leaves a loop
      ∇R←OUT N;I
[1] R←I←0
[2] TOP:I←I+1 ⋄ R←R+I
[3] →(I=5)⍴N
[4] →TOP
[5] ∇
      OUT 0
15
      OUT 99
15
      OUT ¯2
15
      ⍝ A stop is taken on every pass of a tight loop; a branch to ⎕LC resumes
      ∇R←SPIN;I
[1] R←I←0
[2] TOP:I←I+1
[3] R←R+I
[4] →TOP×⍳I<3
[5] ∇
      3 ⎕STOP 'SPIN'
3
      SPIN
SPIN[3]
      I
1
      →⎕LC
SPIN[3]
      →⎕LC
SPIN[3]
      I
3
      →⎕LC
6
      0 ⎕STOP 'SPIN'

      SPIN
6
      ⍝ A traced loop line is shown on every pass
      4 ⎕TRACE 'SPIN'
4
      SPIN
SPIN[4] →2
SPIN[4] →2
SPIN[4] →⍳0
6
      0 ⎕TRACE 'SPIN'

      ⍝ An error inside a loop shows its line and caret; the line is edited and resumed
      ∇R←BAD;I
[1] R←0
[2] :For I :In 1 2 3
[3] R←R+I÷I-2
[4] :EndFor
[5] ∇
      BAD
DOMAIN ERROR
BAD[3]   R←R+I÷I-2
|              ^
      ∇BAD[3]R←R+I×I-2∇
      →3
2
      )SI
      

CLEAR WS
      ⍝ An end clause alone on its line loops back as running the line would
      ∇R←SUMTO N;I
[1] R←0
[2] :For I :In ⍳N
[3] R←R+I
[4] :EndFor
[5] ∇
      SUMTO 100
5050
      SUMTO 1
1
      SUMTO 0
0
      ∇R←WALK V;I
[1] R←⍬
[2] :For I :In V
[3] R←R,⊂I
[4] :End
[5] R←R I
[6] ∇
      WALK 3 1 4
3 1 4  4
      WALK 'ab'
ab b
      WALK 1.5 2.5
1.5 2.5  2.5
      WALK 1 0 1
1 0 1  1
      WALK 2 'a' 3.5
2 a 3.5  3.5
      ⍝ A stop on the end line stops there on every pass
      4 ⎕STOP 'SUMTO'
4
      SUMTO 3
SUMTO[4]
      ⎕LC
4
      →⎕LC
SUMTO[4]
      I
2
      →⎕LC
SUMTO[4]
      I
3
      →⎕LC
6
      0 ⎕STOP 'SUMTO'

      ⍝ A traced end line shows nothing of its own
      4 ⎕TRACE 'SUMTO'
4
      SUMTO 2
3
      0 ⎕TRACE 'SUMTO'

      ⍝ A traced body line after the end line passed shows on every pass
      3 ⎕TRACE 'SUMTO'
3
      SUMTO 3
SUMTO[3] 1
SUMTO[3] 3
SUMTO[3] 6
6
      0 ⎕TRACE 'SUMTO'

      ⍝ :While closed by :EndWhile alone
      ∇R←HALVE N
[1] R←0
[2] :While N>1
[3] N←⌊N÷2
[4] R←R+1
[5] :EndWhile
[6] ∇
      HALVE 1000
9
      HALVE 1
0
      ⍝ The loop variable made a function in the loop: the end clause fails on its line
      ∇R←BAD;I
[1] R←⍬
[2] :For I :In 1 2 3
[3] R←R,I ⋄ ⎕EX 'I' ⋄ ⎕FX 'R←I' 'R←1'
[4] :EndFor
[5] ∇
      BAD
1
I
SYNTAX ERROR
BAD[4] :EndFor
      ⎕LC
4
      )RESET
      ⍝ A branch to the end line passes it as well
      ∇R←JUMP N;I
[1] R←0
[2] :For I :In ⍳N
[3] R←R+I ⋄ →5
[4] R←R+100
[5] :EndFor
[6] ∇
      JUMP 4
10
      ⍝ Nested loops whose end clauses stand alone
      ∇R←NEST;I;J
[1] R←⍬
[2] :For I :In 1 2
[3] :For J :In 10 20
[4] R←R,I+J
[5] :EndFor
[6] :EndFor
[7] ∇
      NEST
11 21 12 22
      ⍝ A stop on the loop's body still stops on every pass
      3 ⎕STOP 'SUMTO'
3
      SUMTO 2
SUMTO[3]
      →⎕LC
SUMTO[3]
      →⎕LC
3
      0 ⎕STOP 'SUMTO'

      ⍝ An :EndIf alone finishes its block as running the line would
      ∇R←EVENS N;I
[1] R←⍬
[2] :For I :In ⍳N
[3] :If 0=2|I
[4] R←R,I
[5] :EndIf
[6] :EndFor
[7] ∇
      EVENS 10
2 4 6 8 10
      ∇R←SIGNS V;I
[1] R←''
[2] :For I :In V
[3] :If I<0
[4] R←R,'-'
[5] :ElseIf I=0
[6] R←R,'0'
[7] :Else
[8] R←R,'+'
[9] :EndIf
[10] :EndFor
[11] ∇
      SIGNS ¯2 0 3 ¯1
-0+-
      6 ⎕STOP 'EVENS'
6
      EVENS 3
EVENS[6]
      →⎕LC
EVENS[6]
      →⎕LC
EVENS[6]
      →⎕LC
2
      0 ⎕STOP 'EVENS'

      ∇R←ONCE X
[1] R←'no'
[2] :If X
[3] R←'yes'
[4] :EndIf
[5] ∇
      ONCE 1
yes
      ONCE 0
no
      ⍝ End clauses one after another, and a loop with no body
      ∇R←EMPTY N;I
[1] R←⍬
[2] :For I :In ⍳N
[3] :EndFor
[4] R←I
[5] ∇
      EMPTY 5
5
      ⍝ Passes one after another by the hundred thousand, over ⍳N and over characters
      EMPTY 1000000
1000000
      ∇R←EMPTYC N;I
[1] R←0
[2] :For I :In N⍴'abc'
[3] :EndFor
[4] R←I
[5] ∇
      EMPTYC 200000
b
      ∇R←COLLATZ N
[1] R←0
[2] :While N≠1
[3] :If 0=2|N
[4] N←N÷2 ⋄ R←R+1
[5] :Else
[6] N←1+3×N ⋄ R←R+1
[7] :EndIf
[8] :EndWhile
[9] ∇
      COLLATZ 27
111
      ∇R←GRID N;I;J
[1] R←0
[2] :For I :In ⍳N
[3] :For J :In ⍳N
[4] :If I=J
[5] R←R+1
[6] :EndIf
[7] :EndFor
[8] :EndFor
[9] ∇
      GRID 7
7
      ⍝ A call in the body, then end clauses passed one after another
      ∇R←TWICE X
[1] R←2×X
[2] ∇
      ∇R←CALLS N;I
[1] R←⍬
[2] :For I :In ⍳N
[3] :If 0=2|I
[4] R←R,TWICE I
[5] :EndIf
[6] :EndFor
[7] R←R,I
[8] ∇
      CALLS 5
4 8 5
      CALLS 1
1
      

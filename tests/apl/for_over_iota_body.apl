CLEAR WS
      ⍝ A :For over ⍳N whose body is one assigned pair, as every pass steps the loop variable in place; what the loop leaves, its errors and a nearly full workspace
      ⎕FX 'R←FORI N;I' 'R←0' ':For I :In ⍳N' 'R←R+I' ':EndFor'
FORI
      FORI¨0 1 2 10 1000
0 1 3 55 500500
      ⎕IO←0 ⋄ FORI¨0 1 10 ⋄ ⎕IO←1
0 0 45
      ⍝ The loop variable after the loop: the last value, or what it held before when there is none
      ⎕FX 'R←FORG N' 'R←0' ':For I :In ⍳N' 'R←R+I' ':EndFor'
FORG
      I←'before' ⋄ FORG 4 ⋄ I ⋄ ⎕NC 'I'
10
4
2
      I←'before' ⋄ FORG 0 ⋄ I
0
before
      ⎕EX 'I' ⋄ FORG 0 ⋄ ⎕NC 'I'
1
0
0
      FORG 1 ⋄ I
1
1
      ⍝ A name that holds the loop variable's value keeps it when the loop steps on
      I←7 ⋄ K←I ⋄ FORG 3 ⋄ I K
6
3 7
      ⎕FX 'R←SHARE N;I;J' 'R←⍬ ⋄ J←0' ':For I :In ⍳N' 'R←R,J' 'J←I' ':EndFor' 'R←R,J,I'
SHARE
      SHARE 4
0 1 2 3 4 4
      ⎕FX 'R←ALIAS N;I;J' 'R←0' ':For I :In ⍳N' 'J←I' 'R←R+I' ':EndFor' 'R←R,I,J'
ALIAS
      ALIAS 5
15 5 5
      ⍝ The sum leaves the integers for floats, and a character sum fails in the body with its caret
      FORI 2 ⋄ ⎕FX 'R←BIG N;I' 'R←9223372036854775800' ':For I :In ⍳N' 'R←R+I' ':EndFor'
3
BIG
      BIG 10
9.223372037E18
      ⎕FX 'R←BAD N;I' 'R←0' ':For I :In ⍳N' 'R←R+I' ':If I=3' 'R←''x''' ':EndIf' ':EndFor'
BAD
      BAD 5
DOMAIN ERROR
BAD[3]   R←R+I
|            ^
      I ⋄ R ⋄ ⎕LC
4
x
3
      R←100 ⋄ →⎕LC
109
      )SI
      ⍝ The variable made something else in the body: the next pass makes it a scalar again
      ⎕FX 'R←CHANGE N;I' 'R←⍬' ':For I :In ⍳N' 'R←R,⊂I' 'I←I,I' ':EndFor' 'R←R,⊂I'
CHANGE
      CHANGE 3
1 2 3  3 3
      ⎕FX 'R←FLOAT N;I' 'R←0' ':For I :In ⍳N' 'R←R+I' 'I←I+0.5' ':EndFor' 'R←R,I'
FLOAT
      FLOAT 4
10 4.5
      ⍝ :Leave and :Continue
      ⎕FX 'R←LEAVE N;I' 'R←0' ':For I :In ⍳N' ':If I>4' ':Leave' ':EndIf' 'R←R+I' ':EndFor' 'R←R,I'
LEAVE
      LEAVE 10
10 5
      LEAVE 3
6 3
      ⎕FX 'R←CONT N;I' 'R←0' ':For I :In ⍳N' ':If 0=2|I' ':Continue' ':EndIf' 'R←R+I' ':EndFor' 'R←R,I'
CONT
      CONT 10
25 10
      ⎕FX 'R←LAST N;I' 'R←0' ':For I :In ⍳N' 'R←R+I' ':Continue' ':EndFor' 'R←R,I'
LAST
      LAST 6
21 6
      ⍝ Nested loops over ⍳N, the inner over the outer's value
      ⎕FX 'R←NEST N;I;J' 'R←0' ':For I :In ⍳N' ':For J :In ⍳I' 'R←R+J' ':EndFor' ':EndFor' 'R←R,I,J'
NEST
      NEST 4
20 4 4
      NEST 1
1 1 1
      ⎕FX 'R←SAME N;I' 'R←0' ':For I :In ⍳N' ':For I :In ⍳I' 'R←R+I' ':EndFor' ':EndFor' 'R←R,I'
SAME
      SAME 3
10 3
      ⍝ The loop's values are not a vector, or not numbers to sum
      ⎕FX 'R←MAT N;I' 'R←0' ':For I :In 2 2⍴⍳N' 'R←R+I' ':EndFor'
MAT
      MAT 4
RANK ERROR
MAT[2] :For I :In 2 2⍴⍳N
|                  ^
      )RESET
      ⎕FX 'R←NOTN N;I' 'R←0' ':For I :In ⍳N' 'R←R+I' ':EndFor'
NOTN
      NOTN 'abc'
DOMAIN ERROR
NOTN[2] :For I :In ⍳N
|                   ^
      )RESET
      ⍝ The free workspace after loops, with a hole waiting and without
      W←⎕WA ⋄ X←FORI 1 ⋄ W←⎕WA ⋄ X←FORI 1000 ⋄ X ⋄ W-⎕WA
500500
0
      X←SHARE 50 ⋄ W←⎕WA ⋄ X←SHARE 50 ⋄ W-⎕WA
0
      H←⍳100 ⋄ G←⍳10 ⋄ ⎕EX 'H' ⋄ X←FORI 1 ⋄ W←⎕WA ⋄ X←FORI 100 ⋄ X ⋄ W-⎕WA
1
5050
0
      ⍝ In nearly full workspaces of 400 KB, filled by K bytes less than the free workspace in steps of 8, the loops end with their value (1), fail with WS FULL (0), or the fill fails first (¯1)
      )CLEAR 400K
WS Size = 400KB
CLEAR WS
      ⎕FX 'R←FORI N;I' 'R←0' ':For I :In ⍳N' 'R←R+I' ':EndFor'
FORI
      ⎕FX 'R←SHARE N;I;J' 'R←⍬ ⋄ J←0' ':For I :In ⍳N' 'R←R,J' 'J←I' ':EndFor' 'R←R,J,I'
SHARE
      ⎕FX 'R←RUN K;W' 'W←(⎕WA-K)⍴'' ''' 'R←''0'' ⎕EA ''(210 1034)≡(FORI 20),+/SHARE 44'''
RUN
      ⎕FX 'R←FULL K' 'R←⍬' 'L:R←R,''¯1'' ⎕EA ''RUN K'' ⋄ K←K+8 ⋄ →(K<12000)/L'
FULL
      R←FULL 8400 ⋄ (∧/R∊¯1 0 1),(∨/0=R),∨/1=R
1 1 1
      W←⎕WA ⋄ W←⎕WA ⋄ R←FULL 8400 ⋄ W-⎕WA
0
      

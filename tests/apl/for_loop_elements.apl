CLEAR WS
      ⍝ each element type a :For loop assigns, in a function whose loop variable
      ⍝ takes each next element into its value where it can
      ∇R←STEP V;I
[1] R←⍬
[2] :For I :In V
[3] R←R,⊂I (⎕DR I) (⍴I)
[4] :EndFor
[5] ∇
      STEP 1 0 1
1 1    0 1    1 1
      STEP 1 ¯2 3000000000
1 2    ¯2 2    3000000000 2
      STEP 1.5 ¯2.25 1E300
1.5 3    ¯2.25 3    1E300 3
      STEP 'ab'
a 4    b 4
      STEP ⍳3
1 2    2 2    3 2
      STEP 1
1 1
      STEP 'a'
a 4
      STEP ,2.5
2.5 3
      ⍝ the loop variable given another value inside the loop
      ∇R←CHANGE V;I
[1] R←⍬
[2] :For I :In V
[3] R←R,I
[4] I←'x'
[5] :EndFor
[6] R←R,I
[7] ∇
      CHANGE 1 2 3
1 2 3 x
      CHANGE 'ab'
abx
      CHANGE ⍳3
1 2 3 x
      ∇R←WIDEN V;I
[1] R←⍬
[2] :For I :In V
[3] R←R,I
[4] I←I,I
[5] :EndFor
[6] ∇
      WIDEN 1 2 3
1 2 3
      ⍝ a copy of the loop variable keeps its value as the loop goes on
      ∇R←KEEP V;I;J;K
[1] K←0
[2] :For I :In V
[3] K←K+1
[4] :If K=2 ⋄ J←I ⋄ :EndIf
[5] :EndFor
[6] R←J I
[7] ∇
      KEEP 1 2 3
2 3
      KEEP 1 0 1=1
0 1
      KEEP 'abc'
bc
      KEEP 1.5 2.5 3.5
2.5 3.5
      ⎕IO←0
      STEP ⍳3
0 2    1 2    2 2
      ⎕IO←1
      )OFF

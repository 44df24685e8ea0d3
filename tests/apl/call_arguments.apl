CLEAR WS
      ⍝ The arguments of a call: a name's value is copied; an undefined name, or a call that leaves no value, is a VALUE ERROR before the frame is pushed, whether the frame holds the header's names alone or local names too, and leaves no level behind
      ∇R←MON B
[1] R←B,⍴B
[2] ∇
      ∇R←A DY B
[1] R←A,B
[2] ∇
      ∇R←LOC B;T
[1] T←B ⋄ R←T,T
[2] ∇
      ∇NORES
[1] Z←1
[2] ∇
      V←5 6
      MON V
5 6 2
      V DY V
5 6 5 6
      LOC V
5 6 5 6
      MON UNDEF
VALUE ERROR
|      MON UNDEF
|          ^
      UNDEF DY 1
VALUE ERROR
|      UNDEF DY 1
|      ^
      1 DY UNDEF
VALUE ERROR
|      1 DY UNDEF
|           ^
      LOC UNDEF
VALUE ERROR
|      LOC UNDEF
|          ^
      MON NORES
VALUE ERROR
|      MON NORES
|      ^
      NORES DY 1
VALUE ERROR
|      NORES DY 1
|            ^
      1 DY NORES
VALUE ERROR
|      1 DY NORES
|        ^
      LOC NORES
VALUE ERROR
|      LOC NORES
|      ^
      ⍴⎕SI
0
      ⎕NC 4 1⍴'BART'
0 0 0 0
      V
5 6
      

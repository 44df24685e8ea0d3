CLEAR WS
      ⍝ A copy of the loop variable keeps its value when the loop steps on
      ⎕FX 'R←KEEP V;I;J;K;N' 'R←⍬' 'N←0' ':For I :In V' 'N←N+1' ':If N=1' 'J←I' 'K←I' ':EndIf' 'R←R,⊂I' ':EndFor' 'R←R J K I'
KEEP
      KEEP 1 2 3
1 2 3  1 1 3
      KEEP 0 1 1
0 1 1  0 0 1
      KEEP 1.5 2.5 ¯3.25
1.5 2.5 ¯3.25  1.5 1.5 ¯3.25
      KEEP 'abc'
abc aac
      KEEP 'é⍵ß'
é⍵ß ééß
      KEEP 1 'a' (2 3) 4.5
1 a  2 3  4.5  1 1 4.5
      KEEP ⍳4
1 2 3 4  1 1 4
      ⎕IO←0 ⋄ KEEP ⍳3 ⋄ ⎕IO←1
0 1 2  0 0 2
      ⍝ Over a scalar, an empty vector, and one element
      ⎕FX 'R←OVER V;I' 'R←⍬' ':For I :In V' 'R←R,⊂I' ':EndFor' 'R←R (⎕NC ''I'')'
OVER
      OVER 5
5  2
      OVER 'x'
x  2
      OVER ⍬
  0
      OVER ,7
7  2
      OVER ⊂1 2
1 2   2
      OVER 1E20 2
1E20 2  2
      OVER (2*62) 1
4611686018427387904 1  2
      ⍝ The loop variable erased, reassigned to other types, or made a vector inside the loop
      ⎕FX 'R←CHANGE;I' 'R←⍬' ':For I :In 1 2 3' 'R←R,I' '⎕EX ''I''' ':EndFor' 'R←R,⎕NC ''I'''
CHANGE
      CHANGE
1
1
1
1 2 3 0
      ⎕FX 'R←CHANGE2;I' 'R←⍬' ':For I :In 10 20 30' 'R←R,⊂I' 'I←''x''' 'R←R,⊂I' 'I←2.5' ':EndFor' 'R←R I'
CHANGE2
      CHANGE2
10 x 20 x 30 x  2.5
      ⎕FX 'R←CHANGE3;I' 'R←⍬' ':For I :In 1 2 3' 'I←I,9' 'R←R,⊂I' ':EndFor'
CHANGE3
      CHANGE3
1 9  2 9  3 9
      ⎕FX 'R←CHANGE4;I;J' 'R←⍬' ':For I :In 1 2 3' 'J←I' 'I←5' 'R←R,J I' ':EndFor'
CHANGE4
      CHANGE4
1 5 2 5 3 5
      ⎕FX 'R←CHANGE5;I' 'R←⍬' ':For I :In ''abc''' 'R←R,I' 'I←1' ':EndFor'
CHANGE5
      CHANGE5
abc
      ⍝ A global loop variable, and a loop over the variable itself
      I←100 ⋄ J←I
      :For I :In 1 2 3 ⋄ :EndFor
      I J
3 100
      ⎕FX 'R←SELF;I' 'I←4 5 6' 'R←⍬' ':For I :In I' 'R←R,I' ':EndFor' 'R←R I'
SELF
      SELF
4 5 6  6
      ⍝ A loop variable passed to a function that keeps its argument
      ⎕FX 'KEEPARG X' 'KEPT←KEPT,⊂X'
KEEPARG
      ⎕FX 'R←PASS;I' 'KEPT←⍬' ':For I :In 7 8 9' 'KEEPARG I' ':EndFor' 'R←KEPT'
PASS
      PASS
7 8 9
      ⍝ A loop variable that a suspended function holds
      ⎕FX 'R←STOPPED;I;J' 'R←⍬' ':For I :In 1 2 3' 'J←I÷I-2' 'R←R,J' ':EndFor'
STOPPED
      STOPPED
DOMAIN ERROR
STOPPED[3]   J←I÷I-2
|                ^
      X←I
      →⎕LC+1
¯1 ¯1 3
      X I
2 3
      )RESET
      ⍝ Nested loops over the same values
      ⎕FX 'R←NEST;I;J' 'R←⍬' ':For I :In 1 2' ':For J :In I 3' 'R←R,I×J' ':EndFor' ':EndFor'
NEST
      NEST
1 3 4 6
      

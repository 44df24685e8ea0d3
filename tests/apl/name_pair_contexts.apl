CLEAR WS
      ⍝ A name, a scalar function and a single constant where the name is no plain global variable, or the pair stands in a statement of another kind: locals with and without values, header names and localised system variables, a shared variable, a member's name after a dot and a field read in a method, a selective assignment's target, conditions of control structures, execution of text, and a traced line
      N←7 ⋄ V←10 20 30 40
      ∇R←UNSET;N
[1] R←N-1
[2] ∇
      ∇R←UNSET1;N
[1] R←1-N
[2] ∇
      ∇R←HEADER N
[1] R←(N-1),(1-N),N<2
[2] ∇
      ∇R←ORIGIN;⎕IO
[1] ⎕IO←0
[2] R←(⎕IO-1),1-⎕IO
[3] ∇
      UNSET
VALUE ERROR
UNSET[1] R←N-1
|           ^
      )SIC
      UNSET1
VALUE ERROR
UNSET1[1] R←1-N
|              ^
      )SIC
      HEADER 2
1 ¯1 0
      ORIGIN
¯1 1
      (N-1),(1-N),⎕IO-1
6 ¯6 0
      S←5
      101 ⎕SVO 'S'
2
      S←3
      (S-1),(1-S),S<2
2 ¯2 0
      ∇R←SEEN
[1] R←S-1
[2] ∇
      SEEN
2
      ⎕SVR 'S'
CLOSED S
2
      ∇Point {
{Point}:
      X←1
{Point}:
      ∇R←Less
[1] R←(X-1),1-X
[2] ∇
{Point}:
      }
      P←⎕NEW 'Point'
      X←100
      P.X←5
      (P.X-1),(1-P.X),P.X<2
4 ¯4 0
      P.Less
4 ¯4
      X-1
99
      ((N-5)↑V)←0 ⋄ V
0 0 30 40
      ((N<9)/V)←N-1 ⋄ V
6 6 6 6
      (2↑V)←1-N ⋄ V
¯6 ¯6 6 6
      ∇R←FLOW N;I;J
[1] :Select N-1
[2] :Case 0
[3] R←⊂'none'
[4] :CaseList 1 2
[5] R←⊂'few'
[6] :Else
[7] R←⊂'many'
[8] :EndSelect
[9] :For I :In ⍳N-1
[10] R←R,I
[11] :EndFor
[12] I←0
[13] :Repeat
[14] I←I+1
[15] :Until I≥N-1
[16] J←N
[17] :While 1<J
[18] J←J-1
[19] :EndWhile
[20] :If N<2
[21] R←R,'<'
[22] :ElseIf 2=N
[23] R←R,'='
[24] :Else
[25] R←R,I J
[26] :EndIf
[27] ∇
      FLOW 1
none <
      FLOW 2
few 1 =
      FLOW 4
many 1 2 3 3 1
      ⍎'N-1'
6
      'N-1' ⎕EA 'NOVALUE-1'
6
      '0' ⎕EA '1-NOVALUE'
0
      ∇R←TRACED
[1] R←N-1
[2] ∇
      1 ⎕TRACE 'TRACED'
1
      TRACED
TRACED[1] 6
6
      )OFF

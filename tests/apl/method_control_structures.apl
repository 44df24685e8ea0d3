CLEAR WS
      ⍝ the everyday method: a loop holding a branch, and a branch holding a loop
      ∇St {
{St}:
      ∇R←Top W;V
[1] R←0
[2] :For V :In W
[3] :If V>R
[4] R←V
[5] :EndIf
[6] :EndFor
[7] ∇
{St}:
      ∇R←Kinds W;V
[1] R←''
[2] :For V :In W
[3] :Select ×V
[4] :Case 1
[5] R←R,'+'
[6] :Case ¯1
[7] :If V<¯5 ⋄ R←R,'=' ⋄ :Else ⋄ R←R,'-' ⋄ :EndIf
[8] :Else
[9] R←R,'0'
[10] :EndSelect
[11] :EndFor
[12] ∇
{St}:
      ∇R←Steps N;I
[1] R←⍬ ⋄ I←0
[2] :While I<N
[3] I←I+1
[4] :If 0=2|I
[5] :Continue
[6] :ElseIf I>7
[7] :Leave
[8] :EndIf
[9] :Repeat 2
[10] R←R,I
[11] :EndRepeat
[12] :EndWhile
[13] ∇
{St}:
      ∇R←Safe W;V
[1] R←⍬
[2] :For V :In W
[3] :Try
[4] :If V=0
[5] ÷V
[6] :EndIf
[7] R←R,÷V
[8] :CatchIf 5 4≡⎕ET
[9] R←R,¯1
[10] :EndTry
[11] :EndFor
[12] ∇
{St}:
      ∇R←Fail W;V
[1] R←0
[2] :For V :In W
[3] :If V>2
[4] R←÷0
[5] :EndIf
[6] :EndFor
[7] ∇
{St}:
      }
      St.Top 3 1 4 1 5
5
      St.Kinds 2 0 ¯3 ¯9
+0-=
      St.Steps 20
1 1 3 3 5 5 7 7
      St.Safe 2 0 4
0.5 ¯1 0.25
      ⍝ the report names the class of the method
      St.Fail 1 3
DOMAIN ERROR
St.Fail[4]     R←÷0
|                 ^
      )RESET
      ⍝ the same as an instance's methods, and in a class made of functions
      I←⎕NEW 'St'
      I.Top 3 1 4 1 5
5
      I.Fail 5
DOMAIN ERROR
St.Fail[4]     R←÷0
|                 ^
      )RESET
      ∇R←Top W;V
[1] R←0
[2] :For V :In W
[3] :If V>R ⋄ R←V ⋄ :EndIf
[4] :EndFor
[5] ∇
      'Mx' ⎕IC 'Top'
1
      Mx.Top 2 7 1 8
8
      (⎕NEW 'Mx').Top 9 2
9
      

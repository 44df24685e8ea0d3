CLEAR WS
      ⍝ an account class as a user writes it: fields, a property, a constructor, methods that loop and branch
      ∇Account {
{Account}:
      Kind←←'savings'
{Account}:
      Owner←''
{Account}:
      Balance←0
{Account}:
      History←⍬
{Account}:
      {Opened←0}
{Account}:
      ∇Account A
[1] Owner←A
[2] Opened←Opened+1
[3] ∇
{Account}:
      ∇R←Deposit X;V
[1] :For V :In X
[2] :If V≤0
[3] R←'refused' ⋄ :Return
[4] :EndIf
[5] Balance←Balance+V
[6] History←History,V
[7] :EndFor
[8] R←Balance
[9] ∇
{Account}:
      ∇R←Withdraw X
[1] :Select ×Balance-X
[2] :Case ¯1
[3] R←'short by ',⍕X-Balance
[4] :Else
[5] Balance←Balance-X
[6] History←History,-X
[7] R←Balance
[8] :EndSelect
[9] ∇
{Account}:
      ∇R←Largest;V
[1] R←0
[2] :For V :In History
[3] :If (|V)>|R
[4] R←V
[5] :EndIf
[6] :EndFor
[7] ∇
{Account}:
      }
      ⍝ a function over a vector of instances
      ∇R←Total Accounts;A
[1] R←0
[2] :For A :In Accounts
[3] :If 0<A.Balance
[4] R←R+A.Balance
[5] :EndIf
[6] :EndFor
[7] ∇
      ∇Report Accounts;A;I;X
[1] I←0
[2] :While I<⍴Accounts
[3] I←I+1
[4] A←I⊃Accounts
[5] :Try
[6] X←A.Largest,100÷A.Balance
[7] ⎕←A.Owner,': ',⍕X
[8] :CatchAll
[9] ⎕←A.Owner,': nothing'
[10] :EndTry
[11] :EndWhile
[12] ∇
      P←⎕NEW 'Account' 'Pat'
      Q←⎕NEW 'Account' 'Quin'
      R←⎕NEW 'Account' 'Rae'
      P.Deposit 10 20 5
35
      P.Deposit 3 ¯1
refused
      Q.Deposit 100
100
      Q.Withdraw 130
short by 30
      Q.Withdraw 40
60
      Total P Q R
98
      Report P Q R
Pat: 20 2.631578947
Quin: 100 1.666666667
Rae: nothing
      Account.Opened
3
      P.History
10 20 5 3
      ⍝ a read-only property keeps its value
      P.Kind←'loan'
Cannot assign to read-only property
DOMAIN ERROR
|      P.Kind←'loan'
|        ^
      P.Kind
savings
      

CLEAR WS
      ⍝ classes and objects are saved and loaded with the workspace
      ∇Account Secret {
{Account}:
      Owner←''
{Account}:
      Balance←0
{Account}:
      {Rate←0.05}
{Account}:
      Secret←'pin'
{Account}:
      ∇Account Who
[1] Owner←Who
[2] ∇
{Account}:
      ∇Deposit N
[1] Balance←Balance+N
[2] ∇
{Account}:
      ∇R←Interest
[1] R←Balance×Rate
[2] ∇
{Account}:
      }
      ∇Savings: Account {
{Savings}:
      Limit←←1000
{Savings}:
      }
      A←⎕NEW 'Account' 'ann'
      A.Deposit 200
      B←⎕NEW 'Savings' 'bob'
      B.Deposit 50
      B.Owner←'robert'
      L←A B A
      )WSID BANK
WAS CLEAR WS
      )SSAVE
      )CLEAR
CLEAR WS
      ⎕CLASSES

      )LOAD BANK
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      ⎕CLASSES
{Account} {Savings}
      L
[Account] [Savings] [Account]
      A.Balance A.Owner
200 ann
      B.Owner B.Limit
robert 1000
      B.Interest
2.5
      L[3].Deposit 1
      A.Balance
201
      C←⎕NEW 'Savings' 'cy'
      ⍴⎕INSTANCES 'Account'
3
      B.Secret
Cannot access private class member from outside the class
DOMAIN ERROR
|      B.Secret
|        ^
      ⍝ references do not travel by COPY: the names are not copied, and the copy says so
      )CLEAR
CLEAR WS
      )COPY BANK A L
~SAVED  [-0-9/.:]+ [-0-9/.:]+
NOT COPIED: A L
      A
VALUE ERROR
|      A
|      ^
      L
VALUE ERROR
|      L
|      ^
      )OFF

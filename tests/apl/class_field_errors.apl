CLEAR WS
      ⍝ a field line whose expression fails makes no field and reports the class definition's error
      ∇K1 {
{K1}:
      A←1÷0
Class defn error: Expression did not yield valid result
{K1}:
      B←2
{K1}:
      C←⍳3
{K1}:
      C←'x'⍳
Class defn error: Expression did not yield valid result
{K1}:
      }
      K1.⎕NL 2
B
C
      ⎕NC 'K1.A'
255
      K1.B
2
      K1.C
1 2 3
      )SI
      ⍝ the class is open no more, and a new definition of it still runs its lines
      ∇K1 {
{K1}:
      A←7
{K1}:
      }
      K1.A
7
      ⍝ a field line whose function fails (or the text it executes) fails as the line: no field, nothing suspended
      ∇R←Bad X
[1] R←X÷0
[2] ∇
      ∇R←Deep X
[1] R←Bad X
[2] ∇
      ∇R←Trapped X
[1] :Try
[2] R←X÷0
[3] :CatchAll
[4] R←99
[5] :EndTry
[6] ∇
      ∇K2 {
{K2}:
      A←Bad 1
Class defn error: Expression did not yield valid result
{K2}:
      B←Deep 2
Class defn error: Expression did not yield valid result
{K2}:
      C←⍎'Bad 3'
Class defn error: Expression did not yield valid result
{K2}:
      D←Trapped 4
{K2}:
      E←5
{K2}:
      }
      )SI
      K2.⎕NL 2
D
E
      K2.D
99
      ⍝ a field line's failure under a suspended function leaves that function as it was
      Deep 6
DOMAIN ERROR
Bad[1] R←X÷0
|          ^
      ∇K3 {
{K3}:
      F←Bad 7
Class defn error: Expression did not yield valid result
{K3}:
      G←Bad¨1 2
Class defn error: Expression did not yield valid result
{K3}:
      }
      )SI
Bad[1] *
Deep[1]
      K3.⎕NL 2
      )SIC
      

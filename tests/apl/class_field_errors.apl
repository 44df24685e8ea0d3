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
      

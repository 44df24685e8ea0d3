CLEAR WS
      ⍝ mixed-in objects answer for their host: fields, methods, constructors
      ∇Walker {
{Walker}:
      Legs←2
{Walker}:
      ∇R←Walk
[1] R←'walking on ',⍕Legs
[2] ∇
{Walker}:
      }
      ∇Pair {
{Pair}:
      A←0
{Pair}:
      B←0
{Pair}:
      ∇Pair X
[1] (A B)←X
[2] ∇
{Pair}:
      ∇R←Sum
[1] R←A+B
[2] ∇
{Pair}:
      }
      ∇Counter Secret {
{Counter}:
      N←0
{Counter}:
      Fins←3
{Counter}:
      Secret←5
{Counter}:
      ∇R←Bump
[1] N←N+1 ⋄ R←N
[2] ∇
{Counter}:
      }
      ∇Duck {
{Duck}:
      Name←'duck'
{Duck}:
      Fins
{Duck}:
      ∇Duck
[1] ⎕MIXIN 'Pair' 10 20
[2] ∇
{Duck}:
      ∇R←Report
[1] R←Name,': ',Walk,' ',⍕Sum
[2] ∇
{Duck}:
      ∇R←Peek
[1] R←Secret
[2] ∇
{Duck}:
      ∇R←FinCount
[1] R←Fins
[2] ∇
{Duck}:
      }
      D←⎕NEW 'Duck'
      D.⎕MIXINS
[Pair]
      W←D.⎕MIXIN 'Walker'
      W
[Walker]
      D.⎕MIXINS
[Pair] [Walker]
      D.Walk
walking on 2
      D.Report
duck: walking on 2 30
      D.Legs←4
      W.Legs
4
      D.Report
duck: walking on 4 30
      D.⎕MIXIN 'Counter'
      D.Bump
1
      D.Bump
2
      D.N
2
      ⍝ the dot reads the first object that has the member; the host's code reads
      ⍝ past a field it declares without value to a mixin that has one
      D.Fins
VALUE ERROR
|      D.Fins
|        ^
      D.FinCount
3
      ⍝ a mixin's private members are not the host's
      D.Peek
Cannot access private class member from outside the class
DOMAIN ERROR
Duck.Peek[1] R←Secret
|               ^
      )RESET
      D.Secret
Cannot access private class member from outside the class
DOMAIN ERROR
|      D.Secret
|        ^
      ⍝ a mixin's constructor takes the items after the class
      (D.⎕MIXIN 'Pair' 7 8).Sum
15
      D.⎕MIXIN 'Walker' 1
      ⍝ unmixing unlinks the objects named, 1 for each
      D.⎕UNMIX W ⎕NULL W
1 0 0
      D.⎕MIXINS
[Pair] [Counter] [Pair] [Walker]
      D.Walk
walking on 2
      D.⎕UNMIX W
0
      ⍝ a clone does not share or copy the chain
      C←D.⎕CLONE 1
      ⍴C[1].⎕MIXINS
0
      ⍝ refusals
      ⎕MIXIN 'Walker'
DOMAIN ERROR
|      ⎕MIXIN 'Walker'
|      ^
      ⎕MIXINS
DOMAIN ERROR
|      ⎕MIXINS
|      ^
      Duck.⎕MIXIN 'Walker'
DOMAIN ERROR
|      Duck.⎕MIXIN 'Walker'
|           ^
      Duck.⎕MIXINS
DOMAIN ERROR
|      Duck.⎕MIXINS
|           ^
      ⎕NULL.⎕MIXIN 'Walker'
NONCE ERROR
|      ⎕NULL.⎕MIXIN 'Walker'
|            ^
      D.⎕MIXIN 'Nowhere'
DOMAIN ERROR
|      D.⎕MIXIN 'Nowhere'
|        ^
      D.⎕UNMIX 1
DOMAIN ERROR
|      D.⎕UNMIX 1
|        ^
      ⍝ the chain keeps its objects; they go with their host
      )ERASE W C
      ⍴⎕INSTANCES 'Walker'
1
      ⍴⎕INSTANCES 'Pair'
2
      )ERASE D
      ⍴⎕INSTANCES 'Pair'
0
      ⍝ many hosts with mixins made and dropped leave no object behind
      ∇R←Churn N;I;H
[1] :For I :In ⍳N
[2] H←⎕NEW 'Walker' ⋄ H.⎕MIXIN 'Pair' I I ⋄ H.⎕MIXIN 'Counter'
[3] :EndFor
[4] R←H.Sum
[5] ∇
      W←⎕WA
      Churn 2000
4000
      ⍴⎕INSTANCES 'Pair'
0
      1000>|W-⎕WA
1
      )OFF

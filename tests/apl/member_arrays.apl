CLEAR WS
      ⍝ a member selected over an array of references: one result per object, in the array's shape
      ∇Pt {
{Pt}:
      X←0
{Pt}:
      Inner←⎕NULL
{Pt}:
      ∇Pt A
[1] X←A
[2] ∇
{Pt}:
      ∇R←Sum
[1] R←X+100
[2] ∇
{Pt}:
      ∇R←Add Y
[1] R←X+Y
[2] ∇
{Pt}:
      ∇R←L Mul Y
[1] R←L×X+Y
[2] ∇
{Pt}:
      ∇Reset
[1] X←0
[2] ∇
{Pt}:
      ∇R←Boom
[1] R←÷X
[2] ∇
{Pt}:
      }
      ∇Other {
{Other}:
      ∇R←Sum
[1] R←'other'
[2] ∇
{Other}:
      }
      P←⎕NEW Pt 1
      Q←⎕NEW Pt 2
      V←P Q
      V.X
1 2
      V.Sum
101 102
      V.Add 10
11 12
      ⍝ an argument is shared out item by item, or its one item goes to every object
      V.Add 10 20
11 22
      V.Add ⊂1 2
2 3  3 4
      10 20 V.Mul 1
20 60
      10 V.Mul 1 2
20 40
      V.X←5 6
      V.X
5 6
      V.X←7
      V.X
7 7
      V.X←'ab'(2 2⍴⍳4)
      Q.X
1 2
3 4
      V.X←1 2
      (P Q).X
1 2
      (P Q).Sum
101 102
      (2 2⍴V).Sum
101 102
101 102
      (,P).X
1
      ⍴(,P).X
1
      ⍝ no objects: an empty result of the objects' shape
      ⍴(0⍴V).X
0
      ⍴(2 0⍴V).Sum
2 0
      ' '=(0⍴V).Add 'x'

      ⍝ a method without a result gives none
      V.Reset
      V.X
0 0
      Z←V.Reset
VALUE ERROR
|      Z←V.Reset
|      ^
      V.X←1 2
      ⍝ objects of different classes
      (P,⎕NEW Other).Sum
101 other
      ⍝ nested selection
      P.Inner←⎕NEW Pt 30
      Q.Inner←⎕NEW Pt 40
      V.Inner.X
30 40
      V.Inner.X←31 41
      P.Inner.X,Q.Inner.X
31 41
      V.Inner.Add 1
32 42
      ⍝ a method as an operand
      V.Add¨1 2
2 3  3 4
      ⍝ errors: arguments that do not fit, items that are no references or no objects
      V.Add 1 2 3
LENGTH ERROR
|      V.Add 1 2 3
|        ^
      V.X←1 2 3
LENGTH ERROR
|      V.X←1 2 3
|        ^
      (2 1⍴V).X←1 2
RANK ERROR
|      (2 1⍴V).X←1 2
|              ^
      V.X
1 2
      (P 3).X
SYNTAX ERROR
|      (P 3).X
|            ^
      (P ⎕NULL).X
VALUE ERROR
|      (P ⎕NULL).X
|                ^
      V.Missing
VALUE ERROR
|      V.Missing
|        ^
      ⍝ an error in a method called on each object suspends it there, named with its class
      Q.X←0
      V.Boom
DOMAIN ERROR
Pt.Boom[1] R←÷X
|             ^
      )SI
Pt.Boom[1] *
      ⎕SI
Pt.Boom[1] *
      )SIC
      Q.X←2
      ⍝ in a function with control structures (also run as a method), under :Try
      ∇R←TOTALS V;O
[1] R←⍬
[2] :For O :In V
[3] R←R,O.Sum
[4] :EndFor
[5] R←R,V.Sum
[6] V.X←V.X+1
[7] R←R,V.X
[8] ∇
      TOTALS P Q
101 102 101 102 2 3
      V.X
2 3
      ∇R←SAFE V
[1] :Try
[2] R←V.Add 1 2 3
[3] :CatchAll
[4] R←'caught'
[5] :EndTry
[6] :Try
[7] R←R,V.Boom
[8] :CatchAll
[9] R←R,⊂'boom'
[10] :EndTry
[11] ∇
      SAFE V
caught 0.5 0.3333333333
      V.X←0
      SAFE V
caught boom
      )SI
      ⍝ a suspended call on each object resumes where it stopped, also after a save and load
      V.X←1 0
      V.Boom
DOMAIN ERROR
Pt.Boom[1] R←÷X
|             ^
      )SAVE LOOPWS
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      )LOAD LOOPWS
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )SI
Pt.Boom[1] *
      X←4
      →1
1 0.25
      V.X
1 4
      )CLEAR
CLEAR WS
      ⍝ objects that only the call on each holds live through collections its methods cause, and go after
      ∇Cnt Secret {
{Cnt}:
      X←0
{Cnt}:
      Secret←1
{Cnt}:
      ∇Cnt A
[1] X←A
[2] ∇
{Cnt}:
      ∇R←Churn;Z;W
[1] Z←⎕NEW 'Cnt' 0
[2] W←⎕WA
[3] R←X
[4] ∇
{Cnt}:
      ∇R←Twice Y;Z;W
[1] Z←⎕NEW 'Cnt' 0
[2] W←⎕WA
[3] R←X×Y
[4] ∇
{Cnt}:
      }
      ((⎕NEW 'Cnt' 5),(⎕NEW 'Cnt' 6)).Churn
5 6
      ((⎕NEW 'Cnt' 5),(⎕NEW 'Cnt' 6)).Twice¨1 2
5 6  10 12
      ⍴⎕INSTANCES 'Cnt'
0
      ⍝ a private member is refused from outside, as for one object
      ((⎕NEW 'Cnt' 1),(⎕NEW 'Cnt' 2)).Secret
Cannot access private class member from outside the class
DOMAIN ERROR
|      ((⎕NEW 'Cnt' 1),(⎕NEW 'Cnt' 2)).Secret
|                                      ^
      ⍝ a left argument too fits the objects or is one item
      (1 2 3) ((⎕NEW 'Cnt' 1),(⎕NEW 'Cnt' 2)).Twice 1
LENGTH ERROR
|      (1 2 3)((⎕NEW 'Cnt' 1),(⎕NEW 'Cnt' 2)).Twice 1
|                                             ^
      ⍝ system names over several objects, the null object allowed
      ∇Qt {}
      W←(⎕NEW 'Cnt' 1),(⎕NEW 'Qt')
      W.⎕CLASSNAME
Cnt Qt
      (W[1],⎕NULL).⎕CLASSNAME
Cnt NULL
      W.⎕REF
[Cnt] [Qt]
      (W.⎕OID)≡W[1].⎕OID,W[2].⎕OID
1
      ⍴(0⍴W).⎕CLASSNAME
0
      W.⎕VAL
SYNTAX ERROR
|      W.⎕VAL
|        ^
      ⍝ system names that take an argument: each object's result for the whole argument, the null object allowed
      C←(⎕NEW 'Cnt' 1),⎕NEW 'Cnt' 2
      C.⎕NL 2
X  X
      C.⎕NL 2 3
Churn  Churn
Twice  Twice
X      X
      ⍴¨(C,⎕NULL).⎕NL 3
2 5  2 5  0 0
      ⍴(0⍴C).⎕NL 2
0
      ⍴(2 1⍴C).⎕NL 3
2 1
      C.⎕DF 'one'

      C
one one
      C.⎕DF ''
one one
      ⍴¨C.⎕CLONE 2
2  2
      C.⎕NL 11
DOMAIN ERROR
|      C.⎕NL 11
|        ^
      C.⎕MIXIN 'Qt'
NONCE ERROR
|      C.⎕MIXIN 'Qt'
|        ^
      

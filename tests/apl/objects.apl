CLEAR WS
      ⍝ constructors: none, niladic, monadic; arguments from a nested right argument
      ∇Plain {
{Plain}:
      V←0
{Plain}:
      }
      ∇Counted {
{Counted}:
      N←0
{Counted}:
      ∇Counted
[1] N←100
[2] ∇
{Counted}:
      ∇R←Who
[1] R←⎕CLASSNAME
[2] ∇
{Counted}:
      ∇R←Me
[1] R←⎕THIS
[2] ∇
{Counted}:
      ∇R←Id
[1] R←⎕OID
[2] ∇
{Counted}:
      }
      ∇Pair {
{Pair}:
      A←0
{Pair}:
      B←0
{Pair}:
      ∇Pair Args
[1] (A B)←Args
[2] ∇
{Pair}:
      ∇R←Sum
[1] R←A+B
[2] ∇
{Pair}:
      }
      P←⎕NEW 'Plain'
      P.V
0
      C←⎕NEW 'Counted'
      C.N
100
      C.Who
Counted
      C.Me
[Counted]
      ⎕NEW 'Counted' 5
Unexpected argument supplied to niladic constructor
VALENCE ERROR
|      ⎕NEW 'Counted' 5
|      ^
      Q←⎕NEW 'Pair' 3 4
      Q.Sum
7
      Q.A
3
      (⎕NEW 'Pair' (10 20)).Sum
30
      (⎕NEW Pair (1 2)).B
2
      (⎕NEW 'Pair' 1 (2 3)).Sum
3 4
      ⎕NEW 'Pair' 1
[Pair]
      ⎕NEW 'Nowhere'
DOMAIN ERROR
|      ⎕NEW 'Nowhere'
|      ^
      ⎕NEW 42
DOMAIN ERROR
|      ⎕NEW 42
|      ^
      ⍝ references display by their class; a class in braces
      P C Q
[Plain] [Counted] [Pair]
      2 2⍴P C Q ⎕NULL
[Plain] [Counted]
[Pair] [NULL OBJECT]
      Plain
{Plain}
      ⎕NULL
[NULL OBJECT]
      ⍬⍴⎕NULL
[NULL OBJECT]
      ⍝ ⎕THIS and ⎕CLASSNAME outside any object
      ⎕THIS
[NULL OBJECT]
      ⎕CLASSNAME
DOMAIN ERROR
|      ⎕CLASSNAME
|      ^
      ⍝ serial numbers are an object's own
      C.Id≡C.Id
1
      C.Id≡(⎕NEW 'Counted').Id
0
      ⎕OID
0
      ⍝ listing classes and instances
      ⎕CLASSES
{Plain} {Counted} {Pair}
      ⎕INSTANCES 'Pair'
[Pair]
      ⎕INSTANCES Plain
[Plain]
      ∇Sub: Plain {}
      S←⎕NEW 'Sub'
      ⎕INSTANCES 'Plain'
[Plain] [Sub]
      1 ⎕INSTANCES 'Plain'
[Plain]
      0 ⎕INSTANCES 'Plain'
[Plain] [Sub]
      2 ⎕INSTANCES 'Plain'
DOMAIN ERROR
|      2 ⎕INSTANCES 'Plain'
|        ^
      ⎕INSTANCES 'Nowhere'
DOMAIN ERROR
|      ⎕INSTANCES 'Nowhere'
|      ^
      ⍝ an erased class leaves its instances to its parent, or to none
      )ERASE Sub
      S
[Plain]
      S.V
0
      )ERASE Counted
      C
[DELETED CLASS]
      C.N
100
      ⎕CLASSES
{Plain} {Pair}
      ⎕NEW C
DOMAIN ERROR
|      ⎕NEW C
|      ^
      ⍝ references compare by identity
      P≡P
1
      P≡Q
0
      P=P Q
1 0
      )OFF

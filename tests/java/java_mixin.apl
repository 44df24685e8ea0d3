CLEAR WS
      ⍝ an outside object mixed into an APL instance answers for it
      ∇Walker {
{Walker}:
      Legs←2
{Walker}:
      ∇R←Mix C
[1] R←'java' ⎕MIXIN C
[2] ∇
{Walker}:
      ∇R←Bad C
[1] R←'nosuchbridge' ⎕MIXIN C
[2] ∇
{Walker}:
      ∇R←Apl C
[1] R←'apl' ⎕MIXIN C
[2] ∇
{Walker}:
      ∇R←Ref C
[1] R←⎕MIXIN C
[2] ∇
{Walker}:
      ⍝ methods that name the mixed-in object's members without the object
{Walker}:
      ∇R←GetX
[1] R←x
[2] ∇
{Walker}:
      ∇SetX V
[1] x←V
[2] ∇
{Walker}:
      ∇R←Moved D
[1] translate D
[2] R←getX
[3] ∇
{Walker}:
      ∇R←Text
[1] R←toString
[2] ∇
{Walker}:
      ∇R←Both
[1] R←Legs+x
[2] ∇
{Walker}:
      ∇R←Dyadic
[1] R←1 translate 2
[2] ∇
{Walker}:
      }
      W←⎕NEW 'Walker'
      P←W.Mix 'java.awt.Point' 3 4
      P
[java:Point]
      W.⎕MIXINS
[java:Point]
      ⍝ its properties and methods through the host; the host's own members first
      W.x
3
      W.Legs
2
      W.x←10
      P.x
10
      W.getX
10
      W.translate 1 1
      W.toString
java.awt.Point[x=11,y=5]
      W.nosuch
VALUE ERROR
|      W.nosuch
|        ^
      ⍝ inside the class's code the mixed-in members are reached by their
      ⍝ names: properties read and assigned, methods called with an
      ⍝ argument or without one; the instance's own members come first
      W.GetX
11
      W.SetX 8
      P.x
8
      W.Moved 1 1
9
      W.Text
java.awt.Point[x=9,y=6]
      W.Both
11
      ⍝ an outside method takes a right argument or none
      W.Dyadic
VALENCE ERROR
Walker.Dyadic[1] R←1 translate 2
|                     ^
      )RESET
      ⍝ and they are listed with the instance's own
      W.⎕NL 2
Legs
x
y
      W.⎕DESC 2
Legs
x
y
      M←W.⎕NL 3
      M[⍳6;⍳5]
Apl
Bad
Both
Dyadi
GetX
Mix
      ∨/∧/M=(⍴M)⍴(1↓⍴M)↑'translate'
1
      ⍴W.⎕NL 8
0 0
      ⍝ a failed mixin leaves the chain as it was
      W.Bad 'x'
Could not load library for architecture 'nosuchbridge'
LOGICAL UNIT NOT FOUND
Walker.Bad[1] R←'nosuchbridge' ⎕MIXIN C
|                               ^
      W.Mix 'java.lang.Nosuch'
Cannot find class
DOMAIN ERROR
Walker.Mix[1] R←'java' ⎕MIXIN C
|                       ^
      W.⎕MIXINS
[java:Point]
      )RESET
      ⍝ an outside class reference: by itself, or with the 'apl' architecture
      C←'java' ⎕GETCLASS 'java.awt.Point'
      W.Apl C
Mismatch between left argument and architecture of class definition
DOMAIN ERROR
Walker.Apl[1] R←'apl' ⎕MIXIN C
|                      ^
      )RESET
      R←W.Ref C 1 2
      W.⎕MIXINS
[java:Point] [java:Point]
      W.y←7
      R.toString
java.awt.Point[x=1,y=2]
      ⍝ the first object of the chain that has the name answers
      W.x
9
      ⍝ unmixed, its names answer no more
      W.⎕UNMIX P R
1 1
      W.x
VALUE ERROR
|      W.x
|        ^
      W.GetX
VALUE ERROR
Walker.GetX[1] R←x
|                 ^
      )RESET
      W.⎕NL 2
Legs
      ⍝ no current object
      'java' ⎕MIXIN 'java.awt.Point'
DOMAIN ERROR
|      'java' ⎕MIXIN 'java.awt.Point'
|             ^
      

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
      ⍝ a failed mixin leaves the chain as it was
      W.Bad 'x'
Could not load library for architecture 'nosuchbridge'
LOGICAL UNIT NOT FOUND
Bad[1] R←'nosuchbridge' ⎕MIXIN C
|                        ^
      W.Mix 'java.lang.Nosuch'
Cannot find class
DOMAIN ERROR
Mix[1] R←'java' ⎕MIXIN C
|                ^
      W.⎕MIXINS
[java:Point]
      )RESET
      ⍝ an outside class reference: by itself, or with the 'apl' architecture
      C←'java' ⎕GETCLASS 'java.awt.Point'
      W.Apl C
Mismatch between left argument and architecture of class definition
DOMAIN ERROR
Apl[1] R←'apl' ⎕MIXIN C
|               ^
      )RESET
      R←W.Ref C 1 2
      W.⎕MIXINS
[java:Point] [java:Point]
      W.y←7
      R.toString
java.awt.Point[x=1,y=2]
      ⍝ the first object of the chain that has the name answers
      W.x
11
      ⍝ unmixed, its names answer no more
      W.⎕UNMIX P R
1 1
      W.x
VALUE ERROR
|      W.x
|        ^
      ⍝ no current object
      'java' ⎕MIXIN 'java.awt.Point'
DOMAIN ERROR
|      'java' ⎕MIXIN 'java.awt.Point'
|             ^
      

CLEAR WS
      ⍝ an object of a bridge mixed into an APL instance: the members it lists
      ⍝ answer to their bare names in the class's code
      ∇Walker {
{Walker}:
      Legs←2
{Walker}:
      Name←'walker'
{Walker}:
      ∇Walker
[1] 'testbridge' ⎕MIXIN 'Counter' 5
[2] ∇
{Walker}:
      ∇R←Get
[1] R←Value
[2] ∇
{Walker}:
      ∇Set V
[1] Value←V
[2] ∇
{Walker}:
      ∇R←Bump N
[1] R←Add N
[2] ∇
{Walker}:
      ∇R←Both
[1] R←Legs+Value
[2] ∇
{Walker}:
      ∇R←Copied
[1] R←Twin
[2] ∇
{Walker}:
      ∇R←Own
[1] R←Name
[2] ∇
{Walker}:
      ∇R←Local;Value
[1] Value←'mine' ⋄ R←Value
[2] ∇
{Walker}:
      ∇R←Dyadic
[1] R←1 Add 2
[2] ∇
{Walker}:
      ∇R←Refused
[1] R←Fail 0
[2] ∇
{Walker}:
      }
      W←⎕NEW 'Walker'
      P←⊃W.⎕MIXINS
      P
[testbridge:Counter]
      ⍝ properties read and assigned, methods called with or without an argument
      W.Get
5
      W.Set 9
      P.Value
9
      W.Bump 3
12
      W.Both
14
      W.Copied.Value
12
      ⍝ the instance's own members and the method's locals come first
      W.Own
walker
      P.Name

      W.Local
mine
      W.Get
12
      ⍝ a method takes a right argument or none; the bridge's failure is its own
      W.Dyadic
VALENCE ERROR
Walker.Dyadic[1] R←1 Add 2
|                     ^
      )RESET
      W.Refused
Counter refuses
DOMAIN ERROR
Walker.Refused[1] R←Fail 0
|                    ^
      )RESET
      ⍝ the mixed-in object's members are listed with the instance's own, each
      ⍝ under the name class of the list that holds it
      W.⎕NL 2
Legs
Name
Value
      W.⎕NL 3
Add
Both
Broken
Bump
Copied
Dyadic
Echo
Fail
Fire
Get
Infinite
Local
Mixed
Own
Pair
Peek
Refused
Say
Set
Twin
      W.⎕NL 8
Fired
      W.⎕DESC 2 8
Fired
Legs
Name
Value
      ⍝ released by a reset of its bridge, its names are still known and say so
      'testbridge' ⎕SETUP 'RESET'

      W.Get
Object no longer accessible
DOMAIN ERROR
Walker.Get[1] R←Value
|                ^
      )RESET
      ⍝ unmixed, they answer no more
      W.⎕UNMIX P
1
      W.Get
VALUE ERROR
Walker.Get[1] R←Value
|                ^
      )RESET
      W.⎕NL 2
Legs
Name
      

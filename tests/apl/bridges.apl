CLEAR WS
      ⍝ a bridge found by its architecture name; its objects read, set and called
      C←'testbridge' ⎕NEW 'Counter'
      C
[testbridge:Counter]
      C.Value
0
      C.Value←5
      C.Add 3
8
      C.Name←'hello'
      C.Name
hello
      C.⎕DS
Counter(8)
      C.⎕CLASSNAME
testbridge:kova.test.Counter
      C2←'TestBridge' ⎕NEW 'Counter' 10
      C2.Value
10
      'testbridge' ⎕NEW 'Square'
No such class
DOMAIN ERROR
|      'testbridge' ⎕NEW 'Square'
|                   ^
      ⍝ values cross both ways: numbers, text, nested, object handles
      C.Echo 1 2 3
1 2 3
      C.Echo 'abc' (1 2) 3.5
abc  1 2  3.5
      C.Echo (⍳0)

      C.Mixed 0
3 1 2.5
      C.Infinite 0
1.797693135E308 ¯1.797693135E308 0
      D←C.Twin 0
      D.Value
8
      C.Peek D
8
      C.Echo D C2
[testbridge:Counter] [testbridge:Counter]
      P←C.Pair 0
      P
[testbridge:Counter] [NULL OBJECT] [testbridge:Counter]
      ⍝ an APL object cannot go out; a failing bridge changes nothing
      ∇K {
{K}:
      F←1
{K}:
      }
      I←⎕NEW K
      C.Echo I
Attempt to pass internal object to external interface
DOMAIN ERROR
|      C.Echo I
|        ^
      C.Echo 1 (2 I)
Attempt to pass internal object to external interface
DOMAIN ERROR
|      C.Echo 1(2 I)
|        ^
      C.Broken 0
DOMAIN ERROR
|      C.Broken 0
|        ^
      C.Fail 0
Counter refuses
DOMAIN ERROR
|      C.Fail 0
|        ^
      C.Nope
Unknown member Nope
VALUE ERROR
|      C.Nope
|        ^
      C.Value
8
      C.Say 'HELLO FROM THE BRIDGE'
HELLO FROM THE BRIDGE
1
      ⍝ each handle is released once, when its last reference goes
      'testbridge' ⎕CALL 'Deletes'
0 0
      )ERASE D
      'testbridge' ⎕CALL 'Deletes'
1 0
      P←0
      'testbridge' ⎕CALL 'Deletes'
3 0
      C.Twin 0
[testbridge:Counter]
      'testbridge' ⎕CALL 'Deletes'
4 0
      ⍝ libraries that cannot serve
      'brokenbridge' ⎕NEW 'Counter'
Could not load library for architecture 'brokenbridge'
LOGICAL UNIT NOT FOUND
|      'brokenbridge' ⎕NEW 'Counter'
|                     ^
      'lockedbridge' ⎕NEW 'Counter'
This interface cannot be used by more than one APL task at a time
FILE LOCKED
|      'lockedbridge' ⎕NEW 'Counter'
|                     ^
      'nosuch' ⎕NEW 'x'
Could not load library for architecture 'nosuch'
LOGICAL UNIT NOT FOUND
|      'nosuch' ⎕NEW 'x'
|               ^
      'nosuch' ⎕EVAL 'x'
Could not load library for architecture 'nosuch'
LOGICAL UNIT NOT FOUND
|      'nosuch' ⎕EVAL 'x'
|               ^
      ⍝ the functions that address an architecture
      'testbridge' ⎕EVAL 'x'
eval:x
      'testbridge' ⎕SETUP 1
42
      'testbridge' ⎕LE ''
Unknown member Nope
      ⎕LE ''
Library for architecture 'apl' does not support ⎕LE
NONCE ERROR
|      ⎕LE ''
|      ^
      'apl' ⎕GETCLASS 'K'
{K}
      'APL' ⎕GETCLASS 'NoSuchClass'
DOMAIN ERROR
|      'APL' ⎕GETCLASS 'NoSuchClass'
|            ^
      'apl' ⎕EVAL 'x'
DOMAIN ERROR
|      'apl' ⎕EVAL 'x'
|            ^
      'apl' ⎕CALL 'x'
DOMAIN ERROR
|      'apl' ⎕CALL 'x'
|            ^
      X←'testbridge' ⎕GETCLASS 'Counter'
      X
{testbridge:Counter}
      C.⎕VAL
8
      ⍝ a member's name written with ⎕REF (in any case) answers a reference where the plain name answers an array
      R←C.Value⎕REF
      R
[testbridge:Counter]
      R.⎕VAL
8
      (C.Add⎕ref 0).Value
8
      C.Add 0
8
      C.⎕REF≡C
1
      C.Nope⎕REF
Unknown member Nope
VALUE ERROR
|      C.Nope ⎕REF
|        ^
      ⎕REF
SYNTAX ERROR
|      ⎕REF
|      ^
      Value⎕REF
SYNTAX ERROR
|      Value ⎕REF
|            ^
      I.F⎕REF
VALUE ERROR
|      I.F ⎕REF
|        ^
      ⍝ member lists, copies and values through the bridge's optional entry points
      C.⎕NL 2
Name
Value
      C.⎕DESC 2 3
Add
Broken
Echo
Fail
Fire
Infinite
Mixed
Name
Pair
Peek
Say
Twin
Value
      C.⎕NL 8
Fired
      C.⎕NL 11
DOMAIN ERROR
|      C.⎕NL 11
|        ^
      Q←C.⎕CLONE 2
      Q
[testbridge:Counter] [testbridge:Counter]
      (1⊃Q).Add 1
9
      C.Value
8
      ⍴C.⎕CLONE 0
0
      ⍝ classes: an instance's class and the classes above it
      C.⎕CLASSREF
{testbridge:Counter}
      ⎕CLASS C
{testbridge:Counter} {testbridge:Base}
      C.⎕PARENT
{testbridge:Base}
      ((C.⎕CLASSREF).⎕PARENT).⎕PARENT
[NULL OBJECT]
      ⍝ an instance made from a class reference the bridge gave
      N←⎕NEW X
      N.Value
0
      N←⎕NEW X 12
      N.Value
12
      'apl' ⎕NEW X
Mismatch between left argument and architecture of class definition
DOMAIN ERROR
|      'apl' ⎕NEW X
|            ^
      ⍝ a bridge with the required entry points alone supports nothing more
      B←'barebridge' ⎕NEW 'Counter' 2
      B.Value
2
      B.⎕VAL
Not implemented by library for architecture 'barebridge'
DOMAIN ERROR
|      B.⎕VAL
|        ^
      B.⎕CLASSREF
Not implemented by library for architecture 'barebridge'
DOMAIN ERROR
|      B.⎕CLASSREF
|        ^
      ⎕CLASS B
Architecture does not support call to get parent class
DOMAIN ERROR
|      ⎕CLASS B
|      ^
      B.⎕CLONE 1
Architecture does not support clone operation
DOMAIN ERROR
|      B.⎕CLONE 1
|        ^
      'barebridge' ⎕LE ''
Library for architecture 'barebridge' does not support ⎕LE
NONCE ERROR
|      'barebridge' ⎕LE ''
|                   ^
      'barebridge' ⎕GETCLASS 'Counter'
Library for architecture 'barebridge' does not support ⎕GETCLASS
DOMAIN ERROR
|      'barebridge' ⎕GETCLASS 'Counter'
|                   ^
      'barebridge' ⎕CALL 'x'
Library for architecture 'barebridge' does not support static calls
DOMAIN ERROR
|      'barebridge' ⎕CALL 'x'
|                   ^
      'barebridge' ⎕EVAL 'x'
Library for architecture 'barebridge' does not support direct evaluation
DOMAIN ERROR
|      'barebridge' ⎕EVAL 'x'
|                   ^
      'barebridge' ⎕SETUP 'x'
Not implemented for architecture 'barebridge'
DOMAIN ERROR
|      'barebridge' ⎕SETUP 'x'
|                   ^
      C.Echo B
Attempt to pass object of wrong architecture to external interface
DOMAIN ERROR
|      C.Echo B
|        ^
      ⍝ a reset releases the architecture's objects and closes the bridge; the next use opens it again
      'testbridge' ⎕SETUP 'RESET'

      C.Value
Object no longer accessible
DOMAIN ERROR
|      C.Value
|        ^
      C
[DELETED CLASS]
      C←'testbridge' ⎕NEW 'Counter' 7
      C.Value
7
      'testbridge' ⎕CALL 'Deletes'
0 0
      ⍝ objects loaded with a workspace belong to an earlier process: their handles are gone
      )WSID BRIDGED
WAS CLEAR WS
      )SSAVE
      )LOAD BRIDGED
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      C.Value
Object no longer accessible
DOMAIN ERROR
|      C.Value
|        ^
      C
[DELETED CLASS]
      )CLEAR
CLEAR WS
      'testbridge' ⎕CALL 'Deletes'
0 0
      ⍝ an outside class keeps its own parent and instances
      C←'testbridge' ⎕NEW 'Counter'
      ∇K {
{K}:
      }
      I←⎕NEW K
      (↑⎕CLASS C) ⎕REPARENT K
Architecture does not support reparent operation
DOMAIN ERROR
|      (↑⎕CLASS C)⎕REPARENT K
|                 ^
      (↑⎕CLASS C) ⎕RECLASS I
Architecture does not support reclass operation
DOMAIN ERROR
|      (↑⎕CLASS C)⎕RECLASS I
|                 ^
      

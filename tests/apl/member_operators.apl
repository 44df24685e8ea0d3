CLEAR WS
      ⍝ defined operators that are class members: bound through an instance, through the class, and by name in class code
      ∇Calc Hidden {
{Calc}:
      Base←10
{Calc}:
      ∇R←(F TWICE) X
[1] R←F F X
[2] ∇
{Calc}:
      ∇R←(F PLUSBASE) X
[1] R←Base+F X
[2] ∇
{Calc}:
      ∇R←Add X
[1] R←Base+X
[2] ∇
{Calc}:
      ∇R←Quad X
[1] R←Add TWICE X
[2] ∇
{Calc}:
      ∇R←A (F WITH G) B
[1] R←(F A) G B
[2] ∇
{Calc}:
      ∇R←(F Hidden) X
[1] R←F X
[2] ∇
{Calc}:
      ∇R←(F BAD) X
[1] R←F X÷0
[2] ∇
{Calc}:
      }
      C←⎕NEW 'Calc'
      D←⎕NEW 'Calc'
      -C.TWICE 3
3
      ⍝ a method of the object as the operand
      C.Add C.TWICE 3
23
      ⍝ the operator runs in its own instance: each reads its own field
      D.Base←100
      (-C.PLUSBASE 3),-D.PLUSBASE 3
7 97
      -Calc.TWICE 4
4
      C.Quad 1
21
      ⍝ a derived function of a member operator as operand of a primitive operator
      +/C.TWICE 1 2 3
6
      -C.TWICE¨1 2
1 2
      ⍝ dyadic: a function right operand, an array right operand taken before the function below it
      2 - C.WITH × 5
¯10
      2 - C.WITH 3 ⊢ 5
¯2 3 5
      ⍝ refusals: private from outside, a monadic derived function given a left argument
      -C.Hidden 3
Cannot access private class member from outside the class
DOMAIN ERROR
|      -C.Hidden 3
|         ^
      2 -C.TWICE 3
VALENCE ERROR
|      2-C.TWICE 3
|          ^
      ⍝ the names' own meanings (a variable, a global operator) come back after the call
      TWICE←'global'
      ∇R←A (F WITH G) B
[1] R←'global operator'
[2] ∇
      -C.TWICE 5
5
      TWICE
global
      2 - WITH × 5
global operator
      2 - C.WITH × 5
¯10
      ⍝ an error inside a member operator suspends it; clearing the suspension gives the name back
      -C.BAD 3
DOMAIN ERROR
Calc.BAD[1] R←F X÷0
|                 ^
      )SI
Calc.BAD[1] *
      →
      )SI
      TWICE
global
      ⍝ an object gone before the call
      -(⎕NEW 'Calc').TWICE 3
3
      ⍴⎕INSTANCES 'Calc'
2
      ⍝ an operator of a mixed-in object
      ∇Mix {
{Mix}:
      ∇R←(F NEG) X
[1] R←-F X
[2] ∇
{Mix}:
      }
      M←D.⎕MIXIN 'Mix'
      |D.NEG ¯4
¯4
      ⍝ a monadic member operator over several objects: the operand bound to each object's operator, each object's item of the argument
      V←C D
      -V.PLUSBASE 3
7 97
      -V.PLUSBASE 3 4
7 96
      C.Add V.PLUSBASE 1
21 111
      -V.PLUSBASE¨1 2
9 99  8 98
      +/-V.PLUSBASE 1 2
107
      ⍴-(0⍴V).PLUSBASE 3
0
      -V.PLUSBASE 1 2 3
LENGTH ERROR
|      -V.PLUSBASE 1 2 3
|         ^
      2 -V.PLUSBASE 3
VALENCE ERROR
|      2-V.PLUSBASE 3
|          ^
      -((⎕NEW 'Calc'),⎕NEW 'Calc').PLUSBASE 3
7 7
      ⍝ an error in one object's call suspends it there, named with its class
      -V.BAD 3
DOMAIN ERROR
Calc.BAD[1] R←F X÷0
|                 ^
      )SI
Calc.BAD[1] *
      →
      )SI
      

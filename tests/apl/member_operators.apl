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
      ∇R←A (F BASED G) B
[1] R←(Base F A) G B
[2] ∇
{Calc}:
      ∇R←A (F DIV G) B
[1] R←(F A) G B÷Base-10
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
      ⍝ a dyadic member operator over several objects: both operands bound to each object's operator; arguments item by item, or one item to every object
      2 - V.BASED × 5
40 490
      1 2 - V.BASED × 5
45 490
      1 2 - V.BASED × 5 6
45 588
      2 - V.BASED × 5 6
40 588
      2 - V.BASED 3 ⊢ 5
8 3 5  98 3 5
      2 - V.BASED 3 4
8 3 4  98 3 4
      2 C.Add V.WITH - 5
7 7
      2 - V.WITH (×¨) 5 6
¯10 ¯12
      2 - V.WITH 'ab' ⊢ 5
¯2 ab 5  ¯2 ab 5
      2 (- V.BASED ×)¨ 5 6
40 490  48 588
      +/2 - V.BASED × 5
530
      - V.BASED × 5
VALUE ERROR
Calc.BASED[1] R←(Base F A)G B
|                        ^
      →
      ⍴2 - (0⍴V).BASED × 5
0
      1 2 3 - V.BASED × 5
LENGTH ERROR
|      1 2 3-V.BASED×5
|              ^
      (2 1⍴1 2) - V.BASED × 5
RANK ERROR
|      (2 1⍴1 2)-V.BASED×5
|                  ^
      2 - V.BASED × 5 6 7
LENGTH ERROR
|      2-V.BASED×5 6 7
|          ^
      2 - V.BASED ×
SYNTAX ERROR
|      2-V.BASED×
|          ^
      ∇Other {
{Other}:
      ∇R←(F BASED) X
[1] R←F X
[2] ∇
{Other}:
      }
      2 - (C,⎕NEW 'Other').BASED × 5
SYNTAX ERROR
|      2-(C,⎕NEW 'Other').BASED×5
|                         ^
      2 - ((⎕NEW 'Calc'),⎕NEW 'Calc').BASED × 5
40 40
      ⍝ an error in one object's call suspends it there; fixed, the loop goes on with the next object
      2 - V.DIV × 50
DOMAIN ERROR
Calc.DIV[1] R←(F A)G B÷Base-10
|                      ^
      )SI
Calc.DIV[1] *
      Base←20
      →⎕LC
¯10 ¯1.111111111
      )SI
      C.Base←10
      ⍝ under :Try and an error-trap line, in functions (also run as methods)
      ∇R←TRYOP V
[1] :Try
[2] R←2 - V.DIV × 50
[3] :CatchAll
[4] R←'caught'
[5] :EndTry
[6] :Try
[7] R←R (1 2 - V.BASED × 5)
[8] :CatchAll
[9] R←R 'not this'
[10] :EndTry
[11] ∇
      TRYOP V
caught  45 490
      )SI
      ⎕FX 'R←TRAPOP V' '⎕ERX 4' 'R←2 - V.DIV × 50' '→0' 'R←⎕ET'
TRAPOP
      TRAPOP V
0
5 4
      )SI
      

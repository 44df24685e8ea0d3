CLEAR WS
      ⍝ an error inside a nested scalar function leaves nothing that the class definition on the next line trips on
      (1 2)(3 4)=(1 2 3)(1 2)
LENGTH ERROR
|      (1 2)(3 4)=(1 2 3)(1 2)
|                ^
      ∇Pair {
{Pair}:
      Left←1 2
{Pair}:
      Right←'ab' 3
{Pair}:
      }
      Pair.Left
1 2
      Pair.Right
ab 3
      -'a'(1 2)
DOMAIN ERROR
|      -'a'(1 2)
|      ^
      ∇Sign {
{Sign}:
      Neg←-1 2
{Sign}:
      {Kind←'sign'}
{Sign}:
      }
      Sign.Neg
¯1 ¯2
      Sign.Kind
sign
      ⍝ a failing inner product over nested items, then a definition the session ends inside
      N8←1⍴(⍳3)(2 2⍴⍳4)'x'
      M10←127⍴'ab' 3
      (M10 = (1 1 1⍴¯3)) ∨.≠ N8
LENGTH ERROR
|      (M10=(1 1 1⍴¯3))∨.≠N8
|                        ^
      ∇CL11 {
{CL11}:
      M←Q,⍳1
Class defn error: Expression did not yield valid result
{CL11}:
      

CLEAR WS
      ⍝ a method stopped by an error inside a loop, mended in the editor at
      ⍝ its own level and resumed: no damage, and its class keeps the mend
      ∇C {
{C}:
      ∇R←Sum W;V
[1] R←0
[2] :For V :In W
[3] :If V>2
[4] R←R+÷V-V
[5] :Else
[6] R←R+V
[7] :EndIf
[8] :EndFor
[9] ∇
{C}:
      ∇R←Count W;V;N
[1] N←0
[2] L:
[3] :While 0<⍴W
[4] V←↑W ⋄ W←1↓W
[5] N←N+V÷V≠3
[6] :EndWhile
[7] R←N
[8] ∇
{C}:
      ∇R←Avg W;V
[1] R←0
[2] :For V :In W
[3] R←R+÷V
[4] :EndFor
[5] ∇
{C}:
      ∇R←Half W;V
[1] R←⍬
[2] :For V :In W
[3] R←R,V÷V-V
[4] :EndFor
[5] ∇
{C}:
      }
      C.Sum 1 2 3 4
DOMAIN ERROR
C.Sum[4]     R←R+÷V-V
|                 ^
      ∇Sum[4] R←R+V×10
[5] ∇
      )SI
C.Sum[4] *
      →⎕LC
73
      C.Sum 1 2 3 4
73
      ⍝ a method with a label, called on an instance, mended by ⎕FX at its level
      I←⎕NEW 'C'
      I.Count 5 3 1
DOMAIN ERROR
C.Count[5]   N←N+V÷V≠3
|                  ^
      ⎕FX 'R←Count W;V;N' 'N←0' 'L:' ':While 0<⍴W' 'V←↑W ⋄ W←1↓W' 'N←N+V×V≠3' ':EndWhile' 'R←N'
Count
      )SI
C.Count[5] *
      →⎕LC
6
      I.Count 5 3 1
6
      C.Count 2 3
2
      ⍝ a method of the base class, stopped on an instance of the derived one
      ∇D : C {
{D}:
      Z←0
{D}:
      }
      J←⎕NEW 'D'
      J.Avg 2 0
DOMAIN ERROR
D.Avg[3]   R←R+÷V
|               ^
      ∇Avg[3] R←R+V
[4] ∇
      →⎕LC
0.5
      C.Avg 2 0
2
      ⍝ a mend the stopped level cannot run damages it; the class still takes it
      C.Half 4
DOMAIN ERROR
C.Half[3]   R←R,V÷V-V
|                 ^
      ⎕FX 'R←Half W;V' 'R←⍬' ':For V :In W' ':If V≠0' ':If V<9' 'R←R,V÷2' ':EndIf' ':EndIf' ':EndFor'
SI DAMAGE
Half
      )SI
C.Half[¯1] *
      )SIC
      C.Half 4 0 12
2
      D.⎕NL 3
Avg
Count
Half
Sum
      ⍝ the names outside the class are left as they were
      ⎕NC 4 5⍴'Sum  CountAvg  Half '
0 0 0 0
      ⍝ a base method reached through ⎕BASE is mended in the base class,
      ⍝ not in the derived class that has a method of the same name
      ∇Kid : C {
{Kid}:
      ∇R←Half W
[1] R←'kid'
[2] ∇
{Kid}:
      ∇R←Both W
[1] R←⎕BASE.Half W
[2] ∇
{Kid}:
      }
      (⎕NEW 'Kid').Both 4 'x'
DOMAIN ERROR
C.Half[4]     :If V<9
|                   ^
      ∇Half[4] :If 1
[5] R←R,⊂V
[6] ∇
      →⎕LC
2 x
      (⎕NEW 'Kid').Both 'y' 4
y 4
      (⎕NEW 'Kid').Half 6
kid
      ⍝ the names a stopped method's level lists are its own
      C.Sum 1 'x'
DOMAIN ERROR
C.Sum[3]   :If V>2
|                ^
      )SINL
C.Sum[3] *      R       W       V
      ⍝ a mend made at the stopped level, saved with that level and loaded
      )SIC
      C.Avg 1 0 'x'
DOMAIN ERROR
C.Avg[3]   R←R+V
|              ^
      ∇Avg[3] R←R+⍴,V
[4] ∇
      )SAVE MENDED
~[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}
      )CLEAR
CLEAR WS
      )LOAD MENDED
~SAVED  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}
      )SI
C.Avg[3] *
      →⎕LC
2
      C.Avg 'ab' 1
3
      )OFF

CLEAR WS
      ⍝ selective assignment through a dotted name, and to a field inside its own method, is refused
      ∇K {
{K}:
      A←1 2 3
{K}:
      ∇Set
[1] (1↑A)←7
[2] ∇
{K}:
      ∇R←Get
[1] R←A
[2] ∇
{K}:
      }
      S←⎕NEW 'K'
      (1↑S.A)←9
Selective assignment with dot notation not yet supported
DOMAIN ERROR
|      (1↑S.A)←9
|        ^
      (2↑K.A)←0
Selective assignment with dot notation not yet supported
DOMAIN ERROR
|      (2↑K.A)←0
|        ^
      S.Set
Selective assignment on properties not yet supported
DOMAIN ERROR
K.Set[1] (1↑A)←7
|           ^
      )RESET
      ⍝ nothing changed; a plain variable still takes the selection
      S.Get
1 2 3
      X←1 2 3
      (1↑X)←7
      X
7 2 3
      

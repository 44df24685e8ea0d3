CLEAR WS
      ⍝ a method takes the whole expression to its right as its argument
      ∇Box {
{Box}:
      Size←10
{Box}:
      ∇R←Twice X
[1] R←2×X
[2] ∇
{Box}:
      ∇R←A Plus B
[1] R←A+B
[2] ∇
{Box}:
      ∇R←Five
[1] R←5
[2] ∇
{Box}:
      }
      S←⎕NEW 'Box'
      S.Twice 5
10
      S.Twice ⍳3
2 4 6
      S.Twice 1+2
6
      V←1 2 3
      S.Twice V+1
4 6 8
      +/S.Twice ⍳3
12
      S.Twice S.Five
10
      (S.Twice 1)+2
4
      10 S.Plus ⍳3
11 12 13
      (⍳2) S.Plus 1+2
4 5
      ⍝ a field and a niladic method are values: the function to the right takes them
      S.Size+1
11
      S.Size⍴1
1 1 1 1 1 1 1 1 1 1
      S.Five+1
6
      S.Five×⍳3
5 10 15
      ⍝ an outside object's method, as its side lists it, takes the expression too
      C←'testbridge' ⎕NEW 'Counter'
      C.Echo ⍳3
1 2 3
      +/C.Echo ⍳4
10
      C.Echo 'a',⍕1+2
a3
      C.Add ⌈2.5
3
      (C.Echo 1)+2
3
      ⍝ its property is a value
      C.Value←5
      C.Value×⍳3
5 10 15
      C.Value+1
6
      ⍝ a pair N-1 right of a method whose name also names a function here
      ∇R←Twice X
[1] R←3×X
[2] ∇
      N←4 ⋄ (S.Twice N-1),Twice N-1
6 9
      

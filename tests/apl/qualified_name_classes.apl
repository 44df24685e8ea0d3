CLEAR WS
      ⍝ a dotted name is looked up among the members of the class it names, or of the object's class
      ∇Acc {
{Acc}:
      Bal←0
{Acc}:
      Owner
{Acc}:
      {Count←0}
{Acc}:
      ∇Acc N
[1] Bal←N
[2] ∇
{Acc}:
      ∇Dep X
[1] Bal←Bal+X
[2] ∇
{Acc}:
      ∇R←Kinds
[1] R←⎕NC 3 5⍴'Bal  Dep  Acc.X'
[2] ∇
{Acc}:
      }
      I←⎕NEW 'Acc' 5
      ⍝ method, field, field without value, class-wide field, constructor
      ⎕NC 'Acc.Dep'
3
      ⎕NC 'Acc.Bal'
2
      ⎕NC 'Acc.Owner'
2
      ⎕NC 'Acc.Count'
2
      ⎕NC 'Acc.Acc'
10
      ⍝ through an instance, and a matrix of names
      ⎕NC 'I.Dep'
3
      ⎕NC 6 9⍴'Acc.Dep  Acc.Bal  I.Owner  I.Acc    I.Kinds  Acc.Dep  '
3 2 2 10 3 3
      ⍝ a derived class finds its parent's members
      ∇Sav: Acc {
{Sav}:
      Rate←0.1
{Sav}:
      }
      ⎕NC 3 8⍴'Sav.RateSav.Dep Sav.Bal '
2 3 2
      ⍝ no such member; no class or single object on the left; not a pair of names
      ⎕NC 'Acc.Nothing'
255
      V←I I
      ⎕NC 5 9⍴'Nope.Dep V.Bal    Acc.     Acc..Dep I.X.Y    '
¯1 ¯1 ¯1 ¯1 ¯1
      ⍝ inside a method the members come first
      I.Kinds
2 3 255
      

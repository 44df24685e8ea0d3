CLEAR WS
      ⍝ objects live while something refers to them, in a small workspace
      )CLEAR 200K
WS Size = 200KB
CLEAR WS
      ∇Node {
{Node}:
      Next←⎕NULL
{Node}:
      Data←⍳100
{Node}:
      ∇R←Length;N
[1] R←1 ⋄ N←Next
[2] :While ~N≡⎕NULL ⋄ R←R+1 ⋄ N←N.Next ⋄ :EndWhile
[3] ∇
{Node}:
      }
      ∇R←Churn N;I;X
[1] :For I :In ⍳N
[2] X←⎕NEW 'Node'
[3] X.Data←I⍴I
[4] :EndFor
[5] R←X.Data
[6] ∇
      ⍝ many create/release cycles: each instance goes when its last reference
      ⍝ goes, and the workspace does not shrink from one run to the next
      ⍴Churn 3000
3000
      ⍴⎕INSTANCES 'Node'
0
      W←0 ⋄ W←⎕WA
      ⍴Churn 3000
3000
      ⍴⎕INSTANCES 'Node'
0
      1000>|W-⎕WA
1
      ⍝ a chain held by its head, freed as a whole
      ∇R←Chain N;H;T
[1] H←⎕NEW 'Node'
[2] :For I :In ⍳N-1
[3] T←⎕NEW 'Node' ⋄ T.Next←H ⋄ H←T
[4] :EndFor
[5] R←H
[6] ∇
      L←Chain 50
      L.Length
50
      ⍴⎕INSTANCES 'Node'
50
      L←0
      ⍴⎕INSTANCES 'Node'
0
      ⍝ two objects that refer to each other are freed together
      A←⎕NEW 'Node'
      B←⎕NEW 'Node'
      A.Next←B ⋄ B.Next←A
      A.Next.Next≡A
1
      ⍴⎕INSTANCES 'Node'
2
      )ERASE A B
      ⍴⎕INSTANCES 'Node'
0
      ⍝ references in nested values and in members keep their objects
      K←(⎕NEW 'Node') 'text' (⊂2⍴⎕NEW 'Node')
      ⍴⎕INSTANCES 'Node'
2
      K←⍬
      ⍴⎕INSTANCES 'Node'
0
      ⍝ the class goes with its name, and the workspace is as it was
      )ERASE L K
      1000>|W-⎕WA
1
      )ERASE Node
      ⎕CLASSES

      ⍴⎕CLASSES
0
      )OFF

CLEAR WS
      ⍝ a constructor that makes further instances of its own class by name:
      ⍝ the class's name means the class there, as everywhere else
      ∇Node {
{Node}:
      Next←⎕NULL
{Node}:
      Val←0
{Node}:
      ∇Node N
[1] Val←N
[2] :If N>1
[3] Next←⎕NEW 'Node' (N-1)
[4] :EndIf
[5] ∇
{Node}:
      ∇R←Values;P
[1] R←⍬ ⋄ P←⎕THIS
[2] :Repeat
[3] R←R,P.Val ⋄ P←P.Next
[4] :Until P≡⎕NULL
[5] ∇
{Node}:
      ∇Twin
[1] Val←÷Val
[2] ∇
{Node}:
      }
      L←⎕NEW 'Node' 4
      L.Values
4 3 2 1
      ⍴⎕INSTANCES 'Node'
4
      ⍝ at the level of a stopped constructor too
      ⎕NEW 'Node' 'x'
DOMAIN ERROR
Node.Node[2] :If N>1
|                  ^
      )SI
Node.Node[2] *
      M←⎕NEW 'Node' 2
      M.Values
2 1
      N←1
      →⎕LC
[Node]
      )SI
      ⍝ the method that is not the constructor leaves the name alone
      L.Next.Twin
      L.Next.Val
0.3333333333
      )OFF

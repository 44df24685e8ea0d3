CLEAR WS
      ⍝ a constructor suspended by an error keeps its object through the
      ⍝ collections and the renumbering of the object table that follow
      ∇Thing {
{Thing}:
      ∇Thing X
[1] Y←÷X
[2] ∇
{Thing}:
      }
      ∇R←Make N;I
[1] R←⍬
[2] :For I :In ⍳N
[3] R←R,⎕NEW 'Thing' 1
[4] :EndFor
[5] ∇
      T←Make 400
      ⎕NEW 'Thing' 0
DOMAIN ERROR
Thing.Thing[1] Y←÷X
|                 ^
      ⎕EX 'T'
1
      W←⎕WA
      2+3
5
      )SI
Thing.Thing[1] *
      →
      ⍴⎕INSTANCES 'Thing'
0
      )OFF

CLEAR WS
      ⍝ storing into an object's field while the workspace fills ends in
      ⍝ WS FULL, the objects and their fields as they were: the object's
      ⍝ number is kept across the allocations, through the collections and
      ⍝ the renumberings of the object table they make
      )CLEAR 200K
WS Size = 200KB
CLEAR WS
      ∇Node {
{Node}:
      Data←⍳10
{Node}:
      Next←⎕NULL
{Node}:
      {Count←0}
{Node}:
      ∇R←Get
[1] R←Data
[2] ∇
{Node}:
      }
      ∇FIELD;I
[1] I←1
[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ B.Data←⍳I ⋄ I←I+1 ⋄ →L
[3] ∇
      ∇NESTED;I
[1] I←1
[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ B.Data←(⍳I)(⎕NEW 'Node') ⋄ I←I+1 ⋄ →L
[3] ∇
      ∇TEXT;I
[1] I←1
[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ B.Data←I⍴⊂'ab' ⋄ I←I+1 ⋄ →L
[3] ∇
      ∇CHAIN;I
[1] I←1
[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ B.Next←⎕NEW 'Node' ⋄ B.Next.Data←⍳I ⋄ I←I+1 ⋄ →L
[3] ∇
      ∇INLINE;I
[1] I←1
[2] L:A←⎕NEW 'Node' ⋄ (B←⎕NEW 'Node').Data←⍳I ⋄ I←I+1 ⋄ →L
[3] ∇
      ∇READ;I
[1] I←1
[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ B.Data←⍳I ⋄ X←B.Get ⋄ X←B.Data ⋄ I←I+1 ⋄ →L
[3] ∇
      ∇SHARED;I
[1] I←1
[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ B.Count←⍳I ⋄ I←I+1 ⋄ →L
[3] ∇
      ∇CLONED;I
[1] I←1
[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ B.Data←⍳I ⋄ C←B.⎕CLONE 2 ⋄ I←I+1 ⋄ →L
[3] ∇
      ∇FORMAT;I
[1] I←1
[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ X←B.⎕DF I⍴'x' ⋄ B.Data←⍳I ⋄ I←I+1 ⋄ →L
[3] ∇
      ∇MIXED;I
[1] I←1
[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ X←B.⎕MIXIN 'Node' ⋄ B.Data←⍳I ⋄ I←I+1 ⋄ →L
[3] ∇
      W←0 ⋄ X←0 ⋄ W←⎕WA
      ⍝ a field of an instance made on the same line as another
      FIELD
WS FULL
FIELD[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ B.Data←⍳I ⋄ I←I+1 ⋄ →L
|                                             ^
      )RESET
      ⍴⎕INSTANCES 'Node'
2
      B.Data≡⍳10
1
      A.Data←'usable' ⋄ A.Data
usable
      A←B←X←0 ⋄ ⍴⎕INSTANCES 'Node'
0
      1000>|W-⎕WA
1
      ⍝ a nested value holding a new instance
      NESTED
WS FULL
NESTED[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ B.Data←(⍳I)(⎕NEW 'Node') ⋄ I←I+1 ⋄ →
|      L
|                                              ^
      )RESET
      ⍴⎕INSTANCES 'Node'
2
      B.Data≡⍳10
1
      A.Data←'usable' ⋄ A.Data
usable
      A←B←X←0 ⋄ ⍴⎕INSTANCES 'Node'
0
      1000>|W-⎕WA
1
      ⍝ a nested value of text
      TEXT
WS FULL
TEXT[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ B.Data←I⍴⊂'ab' ⋄ I←I+1 ⋄ →L
|                                            ^
      )RESET
      ⍴⎕INSTANCES 'Node'
2
      B.Data≡⍳10
1
      A.Data←'usable' ⋄ A.Data
usable
      A←B←X←0 ⋄ ⍴⎕INSTANCES 'Node'
0
      1000>|W-⎕WA
1
      ⍝ a field of an instance reached through another
      CHAIN
WS FULL
CHAIN[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ B.Next←⎕NEW 'Node' ⋄ B.Next.Data←⍳I ⋄
|       I←I+1 ⋄ →L
|                                                                       ^
      )RESET
      ⍴⎕INSTANCES 'Node'
3
      B.Next.Data≡⍳10
1
      A.Data←'usable' ⋄ A.Data
usable
      A←B←X←0 ⋄ ⍴⎕INSTANCES 'Node'
0
      1000>|W-⎕WA
1
      ⍝ a field of an instance made in the same statement
      INLINE
WS FULL
INLINE[2] L:A←⎕NEW 'Node' ⋄ (B←⎕NEW 'Node').Data←⍳I ⋄ I←I+1 ⋄ →L
|                               ^
      )RESET
      ⍴⎕INSTANCES 'Node'
2
      B.Data≡⍳⍴B.Data
1
      A.Data←'usable' ⋄ A.Data
usable
      A←B←X←0 ⋄ ⍴⎕INSTANCES 'Node'
0
      1000>|W-⎕WA
1
      ⍝ a field read back by a method and by name
      READ
WS FULL
Node.Get[1] R←Data
|              ^
      )RESET
      ⍴⎕INSTANCES 'Node'
2
      X←0 ⋄ B.Data≡⍳⍴B.Data
1
      B.Get≡B.Data
1
      A.Data←'usable' ⋄ A.Data
usable
      A←B←X←0 ⋄ ⍴⎕INSTANCES 'Node'
0
      1000>|W-⎕WA
1
      ⍝ the class-wide property
      SHARED
WS FULL
SHARED[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ B.Count←⍳I ⋄ I←I+1 ⋄ →L
|                                              ^
      )RESET
      ⍴⎕INSTANCES 'Node'
2
      A.Count≡⍳⍴B.Count
1
      B.Count←0
      A.Data←'usable' ⋄ A.Data
usable
      A←B←X←0 ⋄ ⍴⎕INSTANCES 'Node'
0
      1000>|W-⎕WA
1
      ⍝ clones of the instance just filled
      CLONED
WS FULL
CLONED[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ B.Data←⍳I ⋄ C←B.⎕CLONE 2 ⋄ I←I+1 ⋄ →
|      L
|                                                            ^
      )RESET
      ⍴⎕INSTANCES 'Node'
4
      C←0 ⋄ B.Data≡⍳⍴B.Data
1
      A.Data←'usable' ⋄ A.Data
usable
      A←B←X←0 ⋄ ⍴⎕INSTANCES 'Node'
0
      1000>|W-⎕WA
1
      ⍝ a display format and a field
      FORMAT
WS FULL
FORMAT[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ X←B.⎕DF I⍴'x' ⋄ B.Data←⍳I ⋄ I←I+1 ⋄
|      →L
|                                                              ^
      )RESET
      ⍴⎕INSTANCES 'Node'
2
      B.Data≡⍳10
1
      A.Data←'usable' ⋄ A.Data
usable
      A←B←X←0 ⋄ ⍴⎕INSTANCES 'Node'
0
      1000>|W-⎕WA
1
      ⍝ an instance mixed in and a field
      MIXED
WS FULL
MIXED[2] L:A←⎕NEW 'Node' ⋄ B←⎕NEW 'Node' ⋄ X←B.⎕MIXIN 'Node' ⋄ B.Data←⍳I ⋄ I←I+1
|       ⋄ →L
|                                                                 ^
      )RESET
      ⍴⎕INSTANCES 'Node'
3
      B.Data≡⍳10
1
      A.Data←'usable' ⋄ A.Data
usable
      A←B←X←0 ⋄ ⍴⎕INSTANCES 'Node'
0
      1000>|W-⎕WA
1
      

CLEAR WS
      ⍝ an object is released when its last reference goes, within the running function: the bridge's delete count shows when
      ∇R←N
[1] R←1⊃'testbridge' ⎕CALL 'Deletes'
[2] ∇
      ∇Box {
{Box}:
      Item←0
{Box}:
      }
      ∇INNER;L
[1] L←'testbridge' ⎕NEW 'Counter'
[2] ∇
      ∇R←MAKE;L
[1] L←'testbridge' ⎕NEW 'Counter' 7
[2] R←L
[3] ∇
      ∇R←TIMES;X;Y;Z;B;E
[1] R←N
[2] X←'testbridge' ⎕NEW 'Counter' ⋄ Y←X ⋄ R←R,N
[3] X←0 ⋄ R←R,N
[4] Y←0 ⋄ R←R,N
[5] Z←('testbridge' ⎕NEW 'Counter') 5 'a' ⋄ R←R,N ⋄ Z←0 ⋄ R←R,N
[6] B←'testbridge' ⎕NEW 'Counter' ⋄ E←⎕EX 'B' ⋄ R←R,N
[7] INNER ⋄ R←R,N
[8] B←⎕NEW 'Box' ⋄ B.Item←'testbridge' ⎕NEW 'Counter' ⋄ R←R,N ⋄ B←0 ⋄ R←R,N
[9] X←MAKE ⋄ R←R,N,X.Value ⋄ X←0 ⋄ R←R,N
[10] ∇
      TIMES
0 0 0 1 1 2 3 4 4 5 5 7 6
      ⍝ an element replaced in place, in a vector of references and in a nested vector
      ∇R←ELEMENTS;A;B
[1] A←('testbridge' ⎕NEW 'Counter')('testbridge' ⎕NEW 'Counter') ⋄ B←'testbridge' ⎕NEW 'Counter'
[2] R←N ⋄ A[1]←B ⋄ R←R,N
[3] A←1 ('testbridge' ⎕NEW 'Counter') ⋄ R←R,N ⋄ A[2]←2 ⋄ R←R,N
[4] ∇
      ELEMENTS
6 7 8 9
      ⍝ in a loop, each object goes as the next replaces it
      ∇R←LOOP;X;I
[1] R←⍬
[2] :For I :In ⍳3
[3] X←'testbridge' ⎕NEW 'Counter' I
[4] R←R,N
[5] :EndFor
[6] ∇
      LOOP
10 11 12
      ⍝ objects that refer to each other are freed once nothing else does
      ∇CYCLE;P;Q
[1] P←⎕NEW 'Box' ⋄ Q←⎕NEW 'Box'
[2] P.Item←Q ⋄ Q.Item←P ('testbridge' ⎕NEW 'Counter')
[3] ∇
      CYCLE ⋄ N
14
      ⍝ on a line of the session, statement by statement
      X←'testbridge' ⎕NEW 'Counter' ⋄ A←N ⋄ X←0 ⋄ A,N
14 15
      ⍝ a value kept on the stack while a statement runs is not released
      (MAKE).Add 1
8
      N
16
      

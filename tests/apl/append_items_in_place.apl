CLEAR WS
      ⍝ V←V,X on a nested V appends X's items where V stands; each result is checked against the general catenation (a drop of nothing in front keeps the statement off the in-place road): match, item types, size
      ∇R←SAME V;G
[1] G←((⍴⍴V)⍴0)↓V
[2] R←(V≡G),((⎕DR¨,V)≡⎕DR¨,G),(4 ⎕AT 'V')≡4 ⎕AT 'G'
[3] ∇
      R←'ab' 'cde' ⋄ R←R,⊂1 2 3 ⋄ R←R,⊂⊂'deep' ⋄ R
ab cde  1 2 3  deep
      SAME R
1 1 1
      ⍝ simple scalars and vectors of each type become scalar items
      R←R,5 ⋄ R←R,'xy' ⋄ R←R,1 0 1 ⋄ R←R,2.5 ¯7 ⋄ R←R,(⊂'p'),⊂2 2⍴⍳4 ⋄ ⍴R
14
      R
ab cde  1 2 3  deep  5 xy 1 0 1 2.5 ¯7 p   1 2
|                                           3 4
      SAME R
1 1 1
      ⍝ a scalar and an empty vector on the left take the general road; so does an empty right argument
      S←⊂'ab' ⋄ S←S,⊂'cd' ⋄ S←S,⊂'ef' ⋄ S ⋄ SAME S
ab cd ef
1 1 1
      E←⍬ ⋄ E←E,⊂'ab' ⋄ E←E,⊂'cd' ⋄ E ⋄ SAME E
ab cd
1 1 1
      E←E,⍬ ⋄ E←E,0⍴⊂'' ⋄ ⍴E
2
      ⍝ a loop of appends, items of mixed depth and type, against the same loop on the general road
      ∇Z←GROW N;I
[1] Z←,⊂'start'
[2] :For I :In ⍳N
[3] Z←Z,⊂I (⍳I|7) 'x'
[4] Z←Z,I|5
[5] Z←Z,(⊂⍕I),⊂⊂⊂I
[6] :EndFor
[7] ∇
      ∇Z←SLOW N;I
[1] Z←,⊂'start'
[2] :For I :In ⍳N
[3] Z←0↓Z,⊂I (⍳I|7) 'x'
[4] Z←0↓Z,I|5
[5] Z←0↓Z,(⊂⍕I),⊂⊂⊂I
[6] :EndFor
[7] ∇
      G←GROW 700 ⋄ ⍴G ⋄ SAME G ⋄ G≡SLOW 700
2801
1 1 1
1
      G[2 3 4 5]
1    x  0 1 1
      ⍝ a copy taken before keeps its value; a copy taken after grows on its own
      K←G ⋄ G←G,⊂'after' ⋄ ⍴K ⋄ ⍴G ⋄ ¯1↑G
2801
2802
after
      C←G ⋄ C←C,⊂'c' ⋄ G←G,⊂'g' ⋄ ¯2↑C ⋄ ¯2↑G ⋄ SAME C ⋄ SAME G
after c
after g
1 1 1
1 1 1
      ⍝ prototype and fill of a grown vector are those of its first item
      F←,⊂1 2 ⋄ F←F,⊂'abc' ⋄ F←F,⊂3 4 5 ⋄ ↑0⍴F ⋄ 5↑F ⋄ (5↑F)≡5↑0↓F
0 0
1 2  abc  3 4 5  0 0  0 0
1
      P←,⊂'ab' ⋄ P←P,⊂1 2 ⋄ ⍴↑0⍴P
2
      ⍝ items stored in place, then more appends; a longer item rebuilds the vector, which grows again
      W←'ab' 'cd' ⋄ W←W,⊂'ef' ⋄ W[1 3]←'AB' 'EF' ⋄ W←W,⊂'gh' ⋄ W ⋄ SAME W
AB cd EF gh
1 1 1
      W[2]←⊂'longer' ⋄ W←W,⊂'ij' ⋄ W ⋄ SAME W
AB longer EF gh ij
1 1 1
      ⍝ a failing catenation leaves the variable as it was
      W←W,2 2⍴⊂'m'
LENGTH ERROR
|      W←W,2 2⍴⊂'m'
|         ^
      ⍴W
5
      ⍝ rows of a nested matrix along the first axis
      M←1 2⍴(1 2)(3 4) ⋄ M←M⍪(5 6)(7 8) ⋄ M←M,[1]2 2⍴'abcd' ⋄ M←M⍪'x'(⊂'y') ⋄ ⍴M ⋄ SAME M
5 2
1 1 1
      M[2;]
5 6  7 8
      ∇Z←ROWS N;I
[1] Z←1 3⍴'a' 'b' 'c'
[2] :For I :In ⍳N
[3] Z←Z⍪I (⍕I) (I⍴'z')
[4] :EndFor
[5] ∇
      ∇Z←SLOWROWS N;I
[1] Z←1 3⍴'a' 'b' 'c'
[2] :For I :In ⍳N
[3] Z←0 0↓Z⍪I (⍕I) (I⍴'z')
[4] :EndFor
[5] ∇
      Q←ROWS 300 ⋄ ⍴Q ⋄ SAME Q ⋄ Q≡SLOWROWS 300
301 3
1 1 1
1
      ⍝ the variable of a suspended function, then the global again; a left argument bound in a suspended call keeps its value
      ∇LOCAL;V
[1] V←'ab' 'cd'
[2] V←V,⊂'ef'
[3] ÷0
[4] ∇
      V←'g1' 'g2' ⋄ V←V,⊂'g3'
      LOCAL
DOMAIN ERROR
LOCAL[3] ÷0
|         ^
      V←V,⊂'gh' ⋄ V
ab cd ef gh
      →
      V
g1 g2 g3
      ∇Z←A HOLD B
[1] Z←A,÷B
[2] ∇
      V←V,⊂'g4' ⋄ V HOLD 0
DOMAIN ERROR
HOLD[1] Z←A,÷B
|            ^
      V←V,⊂'g5' ⋄ A ⋄ V
g1 g2 g3 g4
g1 g2 g3 g4 g5
      →
      ⍝ a grown value saved and loaded is laid out as one built at once: the loaded workspaces have the same room
      G←GROW 200
      )SAVE GROWN
~[-0-9/.:]+ [-0-9/.:]+
      G←SLOW 200
      )SAVE BUILT
~[-0-9/.:]+ [-0-9/.:]+
      )LOAD BUILT
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      A←⎕WA
      'room' ⎕FCREATE 1 ⋄ A ⎕FAPPEND 1 ⋄ ⎕FUNTIE 1

1
      )LOAD GROWN
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      A←⎕WA
      'room' ⎕FTIE 1 ⋄ A=⎕FREAD 1 1 ⋄ ⎕FUNTIE 1

1
      H←SLOW 200 ⋄ G≡H ⋄ SAME G ⋄ (4 ⎕AT 'G')≡4 ⎕AT 'H'
1
1 1 1
1
      G←G,⊂'more' ⋄ ¯2↑G ⋄ SAME G
200 more
1 1 1
      ⍝ and so is one written to a component file
      G←GROW 50 ⋄ 'grown' ⎕FCREATE 1 ⋄ S←⎕FSIZE 1 ⋄ G ⎕FAPPEND 1 ⋄ S←S,⎕FSIZE 1 ⋄ (SLOW 50) ⎕FAPPEND 1 ⋄ S←S,⎕FSIZE 1

1
2
      (⎕FREAD 1 1)≡⎕FREAD 1 2
1
      (S[8]-S[3])=S[13]-S[8]
1
      X←⎕FREAD 1 1 ⋄ (4 ⎕AT 'X')≡4 ⎕AT 'G'
1
      ⎕FUNTIE 1
      

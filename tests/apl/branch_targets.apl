CLEAR WS
      ⍝ Targets of every kind from a function's line: scalars, vectors, labels, names, computed
      ∇R←WALK K;L;V;B
[1] R←⍬ ⋄ L←4 ⋄ V←5 4 ⋄ B←1=1 ⋄ →(K=1 2 3 4 5 6 7 8 9 10 11 12)/N1,N2,N3,N4,N5,N6,N7,N8,N9,N10,N11,N12
[2] R←R,'two' ⋄ →0
[3] R←R,'three' ⋄ →0
[4] R←R,'four' ⋄ →0
[5] R←R,'five' ⋄ →0
[6] N1:→4
[7] N2:→L
[8] N3:→V
[9] N4:→,L
[10] N5:→2+B
[11] N6:→5 9 9
[12] N7:→0⍴L
[13] N8:→4.0
[14] N9:→(0=1)+3
[15] N10:→ N11
[16] N11:→B+B+B
[17] N12:R←'out' ⋄ →(0=1)
[18] R←R,'end'
[19] ∇
      WALK¨⍳12
four four five four three five four four three three three out
      ⍝ Targets that leave: 0, past the last line, below 1, beyond the integers of a line number
      ∇R←LEAVE K
[1] R←'in'
[2] →K
[3] R←'past'
[4] ∇
      LEAVE¨0 99 ¯3 ¯9223372036854775807 9223372036854775807 (0 1=1 1)
in in in in in in
      ⍝ Constant targets that leave: alone on a line, after a diamond, below 0, from executed text, traced and stopped
      ∇R←QUIT K
[1] R←'in' ⋄ →(K=1 2 3)/L1,L2,L3
[2] →0
[3] L1:R←'one' ⋄ →¯3
[4] L2:R←'two' ⋄ ⍎'→0'
[5] R←'past'
[6] L3:→0
[7] ∇
      QUIT¨⍳4
one two in in
      2 6 ⎕TRACE 'QUIT'
2 6
      QUIT¨3 4
QUIT[6] →0
QUIT[2] →0
in in
      0 ⎕TRACE 'QUIT'

      6 ⎕STOP 'QUIT'
6
      QUIT 3
QUIT[6]
      →
      QUIT 4
in
      ⍝ Targets that are no line: each error with its caret
      ∇R←BAD K;E
[1] R←'in' ⋄ E←(2.5)('a')(1 1⍴3)(⊂1 2)(0 0⍴0)
[2] →K⊃E
[3] R←'past'
[4] ∇
      BAD 1
DOMAIN ERROR
BAD[2] →K⊃E
      →
      BAD 2
DOMAIN ERROR
BAD[2] →K⊃E
      →
      BAD 3
RANK ERROR
BAD[2] →K⊃E
      →
      BAD 4
DOMAIN ERROR
BAD[2] →K⊃E
      →
      BAD 5
RANK ERROR
BAD[2] →K⊃E
      →
      ∇R←NOVALUE
[1] →UNDEFINED
[2] ∇
      NOVALUE
VALUE ERROR
NOVALUE[1] →UNDEFINED
|            ^
      →
      ⍝ The recursion of the computed target, and a branch to 0 after a diamond
      ∇R←FIB N
[1] →2+N<2
[2] R←(FIB N-1)+FIB N-2 ⋄ →0
[3] R←N
[4] ∇
      FIB¨0 1 2 10 20
0 1 1 55 6765
      ⍝ A branch to the running line starts it again; the line after an error there shows its caret
      ∇R←AGAIN N;I
[1] R←⍬ ⋄ I←0
[2] I←I+1 ⋄ R←R,I ⋄ →2×I<N
[3] ∇
      AGAIN 4
1 2 3 4
      ∇R←AGAIN2;I
[1] I←0 ⋄ R←⍬
[2] I←I+1 ⋄ R←R,÷3-I ⋄ →2
[3] ∇
      AGAIN2
DOMAIN ERROR
AGAIN2[2] I←I+1 ⋄ R←R,÷3-I ⋄ →2
|                      ^
      I
3
      →
      ⍝ Traced, stopped, executed and resumed branches go the general way
      ∇R←TR N
[1] →2+N<2
[2] R←'many' ⋄ →0
[3] R←'few'
[4] ∇
      1 2 ⎕TRACE 'TR'
1 2
      TR 1
TR[1] →3
few
      TR 5
TR[1] →2
TR[2] many
⋄     →0
many
      0 ⎕TRACE 'TR'

      2 ⎕STOP 'TR'
2
      TR 5
TR[2]
      →2
many
      0 ⎕STOP 'TR'

      ∇R←EX N
[1] R←'in'
[2] ⍎'→N'
[3] R←'past'
[4] ∇
      EX 0
in
      EX 3
past
      ⍝ A branch to one Boolean or integer constant, to its own line and on, over more statements than a poll's interval
      ∇R←LOOPS N;I
[1] R←0 ⋄ I←0 ⋄ →3
[2] R←¯1
[3] I←I+1 ⋄ R←R+I ⋄ →(I≥N)/4 ⋄ →3
[4] →0
[5] R←¯2
[6] ∇
      LOOPS¨1 2 100
1 3 5050
      ∇R←ONE N
[1] N←N-1 ⋄ R←N ⋄ →(N=0)/2 ⋄ →1
[2] R←R+10 ⋄ →3 3
[3] ∇
      ONE 40
10
      ∇R←LATE
[1] R←1 ⋄ →3 ⋄ R←÷0
[2] R←2
[3] R←R,÷0 ⋄ →0
[4] ∇
      LATE
DOMAIN ERROR
LATE[3] R←R,÷0 ⋄ →0
|            ^
      →
      ⍝ A branch to a value just computed from two scalars: on, to its own line, out, and the cases that go the general way
      ∇R←STEPS N;I
[1] R←0 ⋄ I←0 ⋄ →1+2
[2] R←¯1
[3] I←I+1 ⋄ R←R+I ⋄ →3+I≥N
[4] R←R,÷N-N ⋄ →0
[5] ∇
      STEPS 100
DOMAIN ERROR
STEPS[4] R←R,÷N-N ⋄ →0
|             ^
      R I
5050 100
      →
      ∇R←OUT K;M
[1] M←9223372036854775807 ⋄ R←'in'
[2] →(K=1)+K×2
[3] →2.5+K-K
[4] →M+K
[5] R←'past'
[6] ∇
      OUT 0
in
      OUT 1
DOMAIN ERROR
OUT[3] →2.5+K-K
      →
      OUT 2
DOMAIN ERROR
OUT[4] →M+K
      →
      →1+1
      1 2 →1+1
SYNTAX ERROR
|      1 2→1+1
      

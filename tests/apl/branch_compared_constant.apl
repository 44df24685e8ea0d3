CLEAR WS
      ⍝ A branch on a compressed pair of a name and a constant, →(A f C)/L, taken whole: loops, every pair function, counts that go on, targets and errors that go the general way, the running line, traces, the free workspace and where WS FULL falls
      ∇R←FIB N
[1] →(N<2)/L
[2] R←(FIB N-1)+FIB N-2
[3] →0
[4] L:R←N
[5] ∇
      FIB¨⍳10
1 1 2 3 5 8 13 21 34 55
      FIB 20
6765
      ∇R←COUNT N;I
[1] R←0 ⋄ I←0
[2] L:R←R+I ⋄ I←I+1
[3] →(I<5)⌿L
[4] R←R,I
[5] ∇
      COUNT 0
10 5
      ⍝ Every pair function, with an integer and a Boolean constant on the right
      ∇R←X TAKEN Y
[1] R←''
[2] →(X<1)/A ⋄ R←R,'<'
[3] A:→(X≤1)/B ⋄ R←R,'≤'
[4] B:→(X=1)/C ⋄ R←R,'='
[5] C:→(X≥1)/D ⋄ R←R,'≥'
[6] D:→(X>1)/E ⋄ R←R,'>'
[7] E:→(X≠1)⌿F ⋄ R←R,'≠'
[8] F:→(X⌈0)/G ⋄ R←R,'⌈'
[9] G:→(X⌊1)/H ⋄ R←R,'⌊'
[10] H:→(X+0)/I ⋄ R←R,'+'
[11] I:→(X×1)/J ⋄ R←R,'×'
[12] J:→(X∧1)/K ⋄ R←R,'∧'
[13] K:→(X∨0)/M ⋄ R←R,'∨'
[14] M:→(X⍲1)/N ⋄ R←R,'⍲'
[15] N:→(X⍱0)/P ⋄ R←R,'⍱'
[16] P:→(X-1)/Q ⋄ R←R,'-'
[17] Q:→(X|2)/S ⋄ R←R,'|'
[18] S:→(X=Y)/T ⋄ R←R,'.'
[19] T:R←R,'!'
[20] ∇
      0 TAKEN 0
=≥>⌈⌊+×^∨
      1 TAKEN 0
<>≠⍲⍱-|.!
      (0=1) TAKEN 0
=≥>⌈⌊+×^∨
      (1=1) TAKEN 0
<>≠⍲⍱-|.!
      ⍝ Integers 0 and 1 from arithmetic, a float, a count that is not 0 or 1, characters, a vector of one
      (1-1) TAKEN 0
=≥>⌈⌊+×^∨
      2 TAKEN 0
DOMAIN ERROR
TAKEN[12] J:→(X^1)/K ⋄ R←R,'^'
|               ^
      0.5 TAKEN 0
DOMAIN ERROR
TAKEN[8] F:→(X⌈0)/G ⋄ R←R,'⌈'
|                 ^
      'a' TAKEN 0
DOMAIN ERROR
TAKEN[2] →(X<1)/A ⋄ R←R,'<'
|            ^
      (,1) TAKEN 0
<>≠⍲⍱-|.!
      ⍝ Constants that are no single Boolean or integer: a float, a vector, a negative and a large integer
      ∇R←CONST X
[1] R←''
[2] →(X<1.5)/A ⋄ R←R,'a'
[3] A:→(X<1 2)/B ⋄ R←R,'b'
[4] B:→(X>¯1)/C ⋄ R←R,'c'
[5] C:→(X<4611686018427387904)/D ⋄ R←R,'d'
[6] E:R←R,'.'
[7] ∇
      CONST 1
.
      CONST 0
.
      →
      CONST ¯1
c.
      →
      ⍝ Targets: a label, a vector, a float, an undefined name, a name outside the function, a Boolean 0 that leaves
      ∇R←TARGET K;I;T;V;F;G;Z
[1] R←'' ⋄ I←0 ⋄ T←3 ⋄ V←,4 ⋄ F←5.0 ⋄ G←6 ⋄ Z←0=1
[2] →(I<1)/T ⋄ R←R,'a'
[3] R←R,'b' ⋄ →(K>0)/V
[4] R←R,'c' ⋄ →(K≥1)/F
[5] R←R,'d' ⋄ →(K=1)/G
[6] R←R,'e' ⋄ →(K∨0)/U
[7] R←R,'f' ⋄ →(K≤1)/Z
[8] R←R,'g'
[9] ∇
      TARGET 1
VALUE ERROR
TARGET[6] R←R,'e' ⋄ →(K∨0)/U
|                           ^
      R
bcde
      →
      U←7 ⋄ TARGET 1
bcdef
      TARGET 0
bcdef
      ⍝ Undefined names in the pair
      ∇R←UNDEF K;I
[1] R←0
[2] →(I<1)/0
[3] ∇
      UNDEF 1
VALUE ERROR
UNDEF[2] →(I<1)/0
|           ^
      →
      ⍝ A branch to the running line restarts it
      ∇R←AROUND N;I
[1] R←0 ⋄ I←0
[2] L:I←I+1 ⋄ R←R+I ⋄ →(I<4)/L
[3] ∇
      AROUND 4
10
      ⍝ Stops and traces on the line
      1 4 ⎕TRACE 'FIB'
1 4
      FIB 2
FIB[1] →⍳0
FIB[1] →4
FIB[4] 0
FIB[1] →4
FIB[4] 1
1
      0 ⎕TRACE 'FIB'

      1 ⎕STOP 'FIB'
1
      FIB 1
FIB[1]
      →⎕LC
1
      0 ⎕STOP 'FIB'

      ⍝ Statements after the branch go on when it is not taken
      ∇R←AFTER K;I;L
[1] R←'a' ⋄ I←0 ⋄ L←3
[2] →(K<1)/L ⋄ R←R,'b' ⋄ R←R,÷K
[3] R←R,'c'
[4] ∇
      AFTER 0
ac
      AFTER 1
ab 1 c
      AFTER 2
ab 0.5 c
      ⍝ In executed text, in evaluated input and from the session the branch goes the general way
      ⍎'→(1<2)/0'
<≤=
      ∇R←EXE N
[1] R←⍎'→(N<2)/0'
[2] R←1
[3] ∇
      EXE 3
1
      ⍝ The free workspace is as the general evaluation leaves it, with holes of the result's size waiting, with one, with none
      ⎕FX 'R←G1 N;I' 'I←0 ⋄ R←⎕WA' 'L:I←I+1' '→(I<3)/L' 'R←R-⎕WA'
G1
      ⎕FX 'R←G2 N;I' 'I←0 ⋄ R←⎕WA' 'L:I←I+1' '→((I<3))/L' 'R←R-⎕WA'
G2
      (G1 3),G2 3
32 32
      V1←1 ⋄ V2←2 ⋄ V3←3 ⋄ V4←1 2 3 ⋄ V5←4 ⋄ V6←5
      ⎕EX¨'V1' 'V3' 'V4' 'V5'
1  1  1  1
      W←⎕WA ⋄ (G1 3),(G2 3),W-⎕WA
32 32 32
      ⎕EX 'V2'
1
      W←⎕WA ⋄ (G1 3),(G2 3),W-⎕WA
32 32 0
      ⎕EX 'V6'
1
      W←⎕WA ⋄ (G1 3),(G2 3),W-⎕WA
32 32 0
      ⍝ In nearly full workspaces, filled by K bytes less than the free workspace in steps of 8, the loop ends with its count (1), fails with WS FULL (0), or its fill fails first (¯1): never another value
      ⎕FX 'R←ROAD N;I' 'I←0' 'L:I←I+1' '→(I<3)/L' 'R←I'
ROAD
      ⎕FX 'R←RUN K;W' 'W←(⎕WA-K)⍴'' ''' 'R←''0'' ⎕EA ''3=ROAD 3'''
RUN
      ⎕FX 'R←FULL K' 'R←⍬' 'L:R←R,''¯1'' ⎕EA ''RUN K'' ⋄ K←K+8 ⋄ →(K<9400)/L'
FULL
      A←FULL 8400 ⋄ (∧/A∊¯1 0 1),∨/1=A
1 1
      

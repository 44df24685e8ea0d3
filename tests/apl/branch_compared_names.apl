CLEAR WS
      ⍝ A branch on a compressed pair of names, →(A f B)/L, taken whole: loops, every pair function, counts that go on, targets and errors that go the general way, the running line, traces, the free workspace and where WS FULL falls
      ∇R←COUNT N;I
[1] R←0 ⋄ I←0
[2] L:R←R+I
[3] I←I+1
[4] →(I<N)/L
[5] R←R,I
[6] ∇
      COUNT 5
10 5
      COUNT 0
0 1
      ∇R←X TAKEN Y
[1] R←''
[2] →(X<Y)/A ⋄ R←R,'<'
[3] A:→(X≤Y)/B ⋄ R←R,'≤'
[4] B:→(X=Y)/C ⋄ R←R,'='
[5] C:→(X≥Y)/D ⋄ R←R,'≥'
[6] D:→(X>Y)/E ⋄ R←R,'>'
[7] E:→(X≠Y)⌿F ⋄ R←R,'≠'
[8] F:→(X⌈Y)/G ⋄ R←R,'⌈'
[9] G:→(X⌊Y)/H ⋄ R←R,'⌊'
[10] H:→(X+Y)/I ⋄ R←R,'+'
[11] I:→(X×Y)/J ⋄ R←R,'×'
[12] J:→(X∧Y)/K ⋄ R←R,'∧'
[13] K:→(X∨Y)/M ⋄ R←R,'∨'
[14] M:→(X⍲Y)/N ⋄ R←R,'⍲'
[15] N:→(X⍱Y)/P ⋄ R←R,'⍱'
[16] P:R←R,'.'
[17] ∇
      0 TAKEN 1
=≥>⌊×^⍱.
      1 TAKEN 0
<≤=⌊×^⍱.
      1 TAKEN 1
<>≠⍲⍱.
      0 TAKEN 0
<>≠⌈⌊+×^∨.
      ⍝ Integers 0 and 1, a float, a count that is not 0 or 1, characters
      (1-1) TAKEN 2-1
=≥>⌊×^⍱.
      0.5 TAKEN 1
DOMAIN ERROR
TAKEN[9] G:→(X⌊Y)/H ⋄ R←R,'⌊'
|                 ^
      →
      ∇R←X MORE Y;L
[1] R←'' ⋄ L←3
[2] →(X-Y)/L ⋄ R←R,'a'
[3] R←R,'b'
[4] ∇
      3 MORE 1
b
      1 MORE 3

      'a' TAKEN 'a'
DOMAIN ERROR
TAKEN[2] →(X<Y)/A ⋄ R←R,'<'
|            ^
      →
      ⍝ Targets: a label, a vector, a float, an undefined name, a name outside the function, a Boolean 0 that leaves
      ∇R←TARGET K;I;T;V;F;G;Z
[1] R←'' ⋄ I←0 ⋄ T←3 ⋄ V←,4 ⋄ F←5.0 ⋄ G←6 ⋄ Z←0=1
[2] →(I<K)/T ⋄ R←R,'a'
[3] R←R,'b' ⋄ →(I<K)/V
[4] R←R,'c' ⋄ →(I<K)/F
[5] R←R,'d' ⋄ →(I<K)/G
[6] R←R,'e' ⋄ →(I<K)/U
[7] R←R,'f' ⋄ →(I≤K)/Z
[8] R←R,'g'
[9] ∇
      TARGET 1
VALUE ERROR
TARGET[6] R←R,'e' ⋄ →(I<K)/U
|                           ^
      R
bcde
      →
      U←7 ⋄ TARGET 1
bcdef
      TARGET 0
abcdef
      ⍝ Undefined names in the pair
      ∇R←UNDEF K;I
[1] R←0
[2] →(I<K)/0
[3] ∇
      UNDEF 1
VALUE ERROR
UNDEF[2] →(I<K)/0
|           ^
      →
      ⍝ A branch to the running line restarts it
      ∇R←AROUND N;I
[1] R←0 ⋄ I←0
[2] L:I←I+1 ⋄ R←R+I ⋄ →(I<N)/L
[3] ∇
      AROUND 4
10
      ⍝ Stops and traces on the line
      4 ⎕TRACE 'COUNT'
4
      COUNT 2
COUNT[4] →2
COUNT[4] →⍳0
1 2
      0 ⎕TRACE 'COUNT'

      4 ⎕STOP 'COUNT'
4
      COUNT 2
COUNT[4]
      →⎕LC
COUNT[4]
      →⎕LC
1 2
      0 ⎕STOP 'COUNT'

      ⍝ Statements after the branch go on when it is not taken
      ∇R←AFTER K;I;L
[1] R←'a' ⋄ I←0 ⋄ L←3
[2] →(I<K)/L ⋄ R←R,'b' ⋄ R←R,÷K
[3] R←R,'c'
[4] ∇
      AFTER 1
ac
      AFTER 0
DOMAIN ERROR
AFTER[2] →(I<K)/L ⋄ R←R,'b' ⋄ R←R,÷K
|                                  ^
      →
      ⍝ The free workspace is as the general evaluation leaves it, with holes of the result's size waiting, with one, with none
      ⎕FX 'R←G1 N;I' 'I←0 ⋄ R←⎕WA' 'L:I←I+1' '→(I<N)/L' 'R←R-⎕WA'
G1
      ⎕FX 'R←G2 N;I' 'I←0 ⋄ R←⎕WA' 'L:I←I+1' '→((I<N))/L' 'R←R-⎕WA'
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
      ⍝ In nearly full workspaces WS FULL falls where the general evaluation puts it
      ⎕FX 'R←FILL K;W' 'W←(⎕WA-K)⍴'' ''' 'R←COUNT 3'
FILL
      FILL 8864
WS FULL
COUNT[3] I←I+1
|            ^
      )RESET
      FILL 8872
WS FULL
COUNT[4] →(I<N)/L
|            ^
      )RESET
      FILL 8880
WS FULL
COUNT[4] →(I<N)/L
|            ^
      )RESET
      FILL 8888
3 3
      

CLEAR WS
      ⍝ A branch on a compressed pair of names or of a name and a constant to a constant line number, →(A f B)/C and →(A f C)/C, taken whole: loops and recursions, leaving the function, targets and pairs that go the general way, errors and their carets, traces and stops, the free workspace and nearly full workspaces
      ∇R←FIBZ N
[1] R←N
[2] →(N<2)/0
[3] R←(FIBZ N-1)+FIBZ N-2
[4] ∇
      FIBZ¨⍳10
1 1 2 3 5 8 13 21 34 55
      FIBZ 20
6765
      ∇R←COUNT N;I
[1] R←0 ⋄ I←0
[2] R←R+I ⋄ I←I+1
[3] →(I<N)⌿2
[4] R←R,I
[5] ∇
      COUNT¨0 1 5
0 1  0 1  10 5
      ⍝ Taken and not, to a later line, past the last line, to line 0 and below, with a Boolean and an integer target
      ∇R←X GO Y
[1] R←''
[2] →(X<Y)/3 ⋄ R←R,'a'
[3] R←R,'b' ⋄ →(X≤1)/5
[4] R←R,'c'
[5] R←R,'d' ⋄ →(X=Y)/99
[6] R←R,'e' ⋄ →(X>Y)/¯3
[7] R←R,'f' ⋄ →(X≠Y)/8
[8] R←R,'g'
[9] ∇
      0 GO 1
bdefg
      1 GO 1
abd
      2 GO 1
abcde
      1 GO 2
bdefg
      3 GO 3
abcd
      ⍝ A branch to the running line, a count that is not 0 or 1, a float, a vector and characters go the general way
      ∇R←AROUND N;I
[1] R←0 ⋄ I←0
[2] I←I+1 ⋄ R←R+I ⋄ →(I<N)/2
[3] ∇
      AROUND 4
10
      ∇R←X ODD Y
[1] R←''
[2] →(X-Y)/3 ⋄ R←R,'a'
[3] R←R,'b'
[4] ∇
      3 ODD 1
b
      1 ODD 3

      0.5 ODD 0
DOMAIN ERROR
ODD[2] →(X-Y)/3 ⋄ R←R,'a'
|             ^
      →
      (,1) ODD 0
b
      'a' ODD 'a'
DOMAIN ERROR
ODD[2] →(X-Y)/3 ⋄ R←R,'a'
|          ^
      →
      ∇R←UNDEF K;I
[1] R←0
[2] →(I<K)/0
[3] ∇
      UNDEF 1
VALUE ERROR
UNDEF[2] →(I<K)/0
|           ^
      →
      ⍝ Stops and traces on the line, and statements after it
      2 ⎕TRACE 'FIBZ'
2
      FIBZ 2
FIBZ[2] →⍳0
FIBZ[2] →0
FIBZ[2] →0
1
      0 ⎕TRACE 'FIBZ'

      2 ⎕STOP 'FIBZ'
2
      FIBZ 1
FIBZ[2]
      →⎕LC
1
      0 ⎕STOP 'FIBZ'

      ∇R←AFTER K;I
[1] R←'a' ⋄ I←0
[2] →(K<1)/3 ⋄ R←R,'b' ⋄ R←R,÷K
[3] R←R,'c'
[4] ∇
      AFTER¨0 1 2
ac ab 1 c  ab 0.5 c
      ⍝ In executed text the branch goes the general way
      ∇R←EXE N
[1] R←⍎'→(N<2)/0'
[2] R←1
[3] ∇
      EXE 3
1
      ⍝ The free workspace is as the general evaluation leaves it, with holes of the blocks' size waiting, with one, with none
      ⎕FX 'R←G1 N;I' 'I←0 ⋄ R←⎕WA' 'I←I+1' '→(I<3)/2' 'R←R-⎕WA'
G1
      ⎕FX 'R←G2 N;I' 'I←0 ⋄ R←⎕WA' 'I←I+1' '→((I<3))/2' 'R←R-⎕WA'
G2
      (G1 3),G2 3
40 40
      V1←1 ⋄ V2←2 ⋄ V3←3 ⋄ V4←1 2 3 ⋄ V5←4 ⋄ V6←5
      ⎕EX¨'V1' 'V3' 'V4' 'V5'
1  1  1  1
      W←⎕WA ⋄ (G1 3),(G2 3),W-⎕WA
40 40 32
      ⎕EX 'V2'
1
      W←⎕WA ⋄ (G1 3),(G2 3),W-⎕WA
40 40 0
      ⎕EX 'V6'
1
      W←⎕WA ⋄ (G1 3),(G2 3),W-⎕WA
40 40 0
      ⍝ In nearly full workspaces of 400 KB, filled by K bytes less than the free workspace in steps of 8, the calls end with their values (1), fail with WS FULL (0), or their fill fails first (¯1)
      )CLEAR 400K
WS Size = 400KB
CLEAR WS
      ⎕FX 'R←FIBZ N' 'R←N' '→(N<2)/0' 'R←(FIBZ N-1)+FIBZ N-2'
FIBZ
      ⎕FX 'R←COUNT N;I' 'R←0 ⋄ I←0' 'R←R+I ⋄ I←I+1' '→(I<N)⌿2' 'R←R,I'
COUNT
      ⎕FX 'R←RUN K;W' 'W←(⎕WA-K)⍴'' ''' 'R←''0'' ⎕EA ''(8 10 5)≡(FIBZ 6),COUNT 5'''
RUN
      ⎕FX 'R←FULL K' 'R←⍬' 'L:R←R,''¯1'' ⎕EA ''RUN K'' ⋄ K←K+8 ⋄ →(K<40000)/L'
FULL
      R←FULL 8400 ⋄ (∧/R∊¯1 0 1),(∨/0=R),∨/1=R
1 1 1
      

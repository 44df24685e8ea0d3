CLEAR WS
      ⍝ Labels made at every call and given back at its return: the free workspace after calls, recursions, errors and suspensions is as before them, holes waiting or not, and a nearly full workspace fails with WS FULL or gives the right value
      ∇R←F N
[1] A:R←N
[2] B:R←R+A+B
[3] →(N<3)/C
[4] R←R+F N-1
[5] C:R←R,⎕NC 'A' 'B' 'C'
[6] ∇
      F 1
4 0
      F 4
18 13 7 0
      X←F 20 ⋄ W←⎕WA ⋄ X←F 20 ⋄ W-⎕WA
32
      V1←1 ⋄ V2←2 ⋄ V3←3 ⋄ V4←1 2 3 ⋄ V5←4
      ⎕EX¨'V1' 'V3' 'V4'
1  1  1
      X←F 20 ⋄ W←⎕WA ⋄ X←F 20 ⋄ W-⎕WA
0
      ⎕EX¨'V2' 'V5'
1  1
      X←F 20 ⋄ W←⎕WA ⋄ X←F 20 ⋄ W-⎕WA
0
      ⍝ A label shadows a global of its name, which comes back after the return
      A←'global' ⋄ X←F 2 ⋄ A
global
      ⍝ Suspended with its labels, which the session sees; cleared, their blocks given back
      W←⎕WA
      F 'x'
DOMAIN ERROR
F[2] B:R←R+A+B
|          ^
      A B C
1 2 5
      )SIC
      A ⋄ W-⎕WA
global
8
      ⍝ In nearly full workspaces of 400 KB, filled by K bytes less than the free workspace in steps of 8, the call ends with its value (1), fails with WS FULL (0), or its fill fails first (¯1)
      )CLEAR 400K
WS Size = 400KB
CLEAR WS
      ⎕FX 'R←F N' 'A:R←N' 'B:R←R+A+B' '→(N<3)/C' 'R←R+F N-1' 'C:R←R,⎕NC ''A'' ''B'' ''C'''
F
      ⎕FX 'R←RUN K;W' 'W←(⎕WA-K)⍴'' ''' 'R←''0'' ⎕EA ''(26 21 15 8 0)≡F 5'''
RUN
      ⎕FX 'R←FULL K' 'R←⍬' 'L:R←R,''¯1'' ⎕EA ''RUN K'' ⋄ K←K+8 ⋄ →(K<40000)/L'
FULL
      R←FULL 8400 ⋄ (∧/R∊¯1 0 1),(∨/0=R),∨/1=R
1 1 1
      W←⎕WA ⋄ R←FULL 8400 ⋄ W-⎕WA
32
      

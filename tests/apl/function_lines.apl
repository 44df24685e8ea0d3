CLEAR WS
      ⍝ Lines reached by number: labels, a jump back, a jump past the end
      ∇R←WALK N;I
[1] R←⍬ ⋄ I←0
[2] NEXT:I←I+1
[3] →(I>N)/DONE
[4] R←R,I
[5] →(0=2|I)/SKIP
[6] R←R,-I
[7] SKIP:→NEXT
[8] DONE:R←R,99
[9] →100
[10] R←'NEVER'
[11] ∇
      WALK 4
1 ¯1 2 3 ¯3 4 99
      ⍝ A loop long enough for the heap to be compacted under it
      ∇R←MANY N;I
[1] R←0
[2] :For I :In ⍳N
[3] R←R+⍴⍕I
[4] :If 0=100|I
[5] R←R+1
[6] :EndIf
[7] :EndFor
[8] ∇
      MANY 3000
10923
      ⍝ A suspended function edited: resuming runs its new lines
      ∇F
[1] 'ONE'
[2] ÷0
[3] 'THREE'
[4] ∇
      F
ONE
DOMAIN ERROR
F[2] ÷0
|     ^
      ∇F
[4] [2]'TWO'
[3] [2.5]'INSERTED'
[2.6] [3]'FOUR'
[4] ∇
      →2
TWO
INSERTED
FOUR
      ⍝ A running function is not replaced: it runs on as it was
      ∇G
[1] ⎕FX 'G' '''NEW1''' '''NEW2'''
[2] 'OLD2'
[3] 'OLD3'
[4] ∇
      G
1
OLD2
OLD3
      ⎕FX 'G' '''NEW1''' '''NEW2'''
G
      G
NEW1
NEW2
      

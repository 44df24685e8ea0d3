CLEAR WS
      ⍝ A multiple assignment that runs out of room changes no name: every
      ⍝ item is copied before the first name takes its own.  TRY fills the
      ⍝ workspace but for K bytes, assigns D and S from the text T, and
      ⍝ gives 1 when the assignment was made, then 1 when D and S are as
      ⍝ they were; over a range of K some assignments fail with WS FULL.
      )CLEAR 200K
WS Size = 200KB
CLEAR WS
      N←⍳1000
      ⎕FX 'R←T TRY K;F' 'D←''old'' ⋄ S←''olds''' 'F←(⎕WA-K)⍴''x''' 'R←''0'' ⎕EA T,'' ⋄ 1''' 'R←R,(D≡''old'')∧S≡''olds'''
TRY
      ⎕FX 'R←OUTCOMES T;O' 'O←(⊂T) TRY¨9000+250×⍳120' 'R←(∨/O∊⊂1 0)(∨/O∊⊂0 1)(+/O∊⊂0 0)'
OUTCOMES
      ⍝ Some made, some failed leaving D and S, how many failed half done
      OUTCOMES '(D S)←(0.5)(N)'
1 1 0
      OUTCOMES '(D S)←1 N'
1 1 0
      OUTCOMES '(D S)←⊂N'
1 1 0
      OUTCOMES '(S D)←N ''x'''
1 1 0
      

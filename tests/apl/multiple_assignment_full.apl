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
      ⍝ Fields of the current object among the names: each is checked and
      ⍝ given room before any name changes, then takes its element's block
      ⍝ as a name does.  RESET sets D and the fields each try starts from;
      ⍝ FRESH tries K in a new instance, whose fields read the class's
      ⍝ values (W is class-wide).  The stray WS FULL is the alternate of
      ⍝ ⎕EA failing in the one try that leaves it no room.
      ∇Box {
{Box}:
      C←'oldc'
{Box}:
      E←'olde'
{Box}:
      {W←'oldw'}
{Box}:
      ∇R←T TRY K;F
[1] ⍎RESET
[2] F←(⎕WA-K)⍴'x'
[3] R←'0' ⎕EA T,' ⋄ 1'
[4] F←0
[5] R←R,(D≡'old')∧(C≡'oldc')∧(E≡'olde')∧W≡'oldw'
[6] ∇
{Box}:
      ∇R←T FRESH K;X
[1] X←⎕NEW 'Box'
[2] R←T X.TRY K
[3] ∇
{Box}:
      ∇R←OUTCOMES T;O
[1] O←(⊂T) TRY¨10000+250×⍳120
[2] R←(∨/O∊⊂1 0)(∨/O∊⊂0 1)(+/O∊⊂0 0)
[3] ∇
{Box}:
      ∇R←OUTCOMES_FRESH T;O
[1] O←(⊂T) FRESH¨12000+250×⍳120
[2] R←(∨/O∊⊂1 0)(∨/O∊⊂0 1)(+/O∊⊂0 0)
[3] ∇
{Box}:
      }
      B←⎕NEW 'Box'
      RESET←'D←''old'' ⋄ C←''oldc'' ⋄ E←''olde'' ⋄ W←''oldw'''
      B.OUTCOMES '(D C)←(0.5)(N)'
1 1 0
      B.OUTCOMES '(D C)←1 N'
1 1 0
      B.OUTCOMES '(C D)←N 0.5'
1 1 0
      B.OUTCOMES '(E C)←N N'
1 1 0
      B.OUTCOMES '(D W)←(0.5)(N)'
1 1 0
      B.OUTCOMES '(W C D)←N N 0.5'
1 1 0
      RESET←'D←''old'' ⋄ W←''oldw'''
      B.OUTCOMES_FRESH '(D C)←(0.5)(N)'
1 1 0
      B.OUTCOMES_FRESH '(D E C)←0.5 N N'
WS FULL
|      (D E C)←0.5 N N ⋄ 1
|      ^
1 1 0
      B.OUTCOMES_FRESH '(C C D)←N N 0.5'
WS FULL
|      (C C D)←N N 0.5 ⋄ 1
|      ^
1 1 0
      

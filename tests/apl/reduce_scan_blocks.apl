CLEAR WS
      ⍝ +\ of Booleans: rows of lengths around the byte and word boundaries, and rows starting anywhere in a byte, against the scan along the first axis
      B←1 0 1 1 0 0 1 0 1
      S←1 1⍴1 ⋄ ((+\S)≡⍉+⍀⍉S),⎕DR +\S←S=1
1 1
      S←⍉7 1⍴B ⋄ ((+\S)≡⍉+⍀⍉S),(+\S)≡1 7⍴1 1 2 3 3 3 4
1 1
      S←⍉8 1⍴B ⋄ ((+\S)≡⍉+⍀⍉S),(+\S)≡1 8⍴1 1 2 3 3 3 4 4
1 1
      S←⍉9 1⍴B ⋄ ((+\S)≡⍉+⍀⍉S),(+\S)≡1 9⍴1 1 2 3 3 3 4 4 5
1 1
      S←⍉13 3⍴B ⋄ ((+\S)≡⍉+⍀⍉S),+/+\S
1 91 0 61
      S←⍉63 5⍴B ⋄ ((+\S)≡⍉+⍀⍉S),+/+\S
1 1120 1127 1134 1141 1085
      S←⍉64 2⍴B ⋄ ((+\S)≡⍉+⍀⍉S),+/+\S
1 1198 1120
      S←⍉65 7⍴B ⋄ ((+\S)≡⍉+⍀⍉S),+/+\S
1 1178 1191 1207 1220 1170 1184 1199
      S←⍉130 3⍴B ⋄ ((+\S)≡⍉+⍀⍉S),+/+\S
1 8515 0 5677
      S←⍉1000 1⍴B ⋄ ((+\S)≡⍉+⍀⍉S),+/+\S
1 278167
      +\0 1 1 0 1 1 1 1 1 0 1
0 1 2 2 3 4 5 6 7 7 8
      +\9⍴1
1 2 3 4 5 6 7 8 9
      ⎕DR +\1 1 0 1=1
2
      ⍴+\0⍴1=1
0
      +\1=1
1
      ⍝ +\ of integers: an element beyond 2*52 or a sum past 2*62 takes the checked steps; an overflow in the last block gives floats
      X←(2*62),2048⍴2*51
      ⎕DR +\X
3
      (¯2↑+\X)≡(2*63)-(2*51),0
1
      X←(2*62),2047⍴2*51
      ⎕DR +\X
2
      (¯1↑+\X)=(2*63)-2*51
1
      X←(1025⍴2*52),¯1 ⋄ (⎕DR +\X),(¯1↑+\X)=(1025×2*52)-1
2 1
      X←1030⍴-2*52 ⋄ (⎕DR +\X),(¯1↑+\X)=-1030×2*52
2 1
      X←1030⍴(2*52)-1 ⋄ (⎕DR +\X),(¯1↑+\X)=1030×(2*52)-1
2 1
      ⍝ ×/ of integers: blocks of 1 and ¯1 change only the sign, except after the most negative integer
      ×/1025⍴¯1
¯1
      ×/2049⍴¯1
¯1
      ×/3 ¯2,3000⍴1 ¯1
¯6
      ×/(1000⍴¯1),0,1000⍴¯1
0
      M←¯9223372036854775807-1 ⋄ ⎕DR M
2
      ⎕DR ×/(2000⍴1),M
2
      (×/(2000⍴1),M)=M
1
      ⎕DR ×/(¯1,2000⍴1),M
3
      (×/(¯1,2000⍴1),M)=2*63
1
      ⎕DR ×/(2*40),(3000⍴¯1),2*30
3
      (×/(2*40),(3000⍴¯1),2*30)=2*70
1
      ×/(1025⍴¯1),2
¯2
      ⍝ +/ of integers read from the first element on: sums of the leading blocks near 2*60, elements near 2*52, and a fold from the right that overflows though the whole sum is 0
      X←(1024⍴2*50),1024⍴-2*50
      (⎕DR +/X),+/X
2 0
      X←(1023⍴2*50),1025⍴-2*50
      (⎕DR +/X),+/X
2 ¯2251799813685248
      X←(2049⍴1-2*52),2049⍴¯1+2*52
      (⎕DR +/X),+/X
3 ¯2045
      X←(2048⍴1-2*52),2048⍴¯1+2*52
      (⎕DR +/X),+/X
2 0
      X←(1024⍴(2*52)-1),2*52
      (⎕DR +/X),(+/X)=(1024×(2*52)-1)+2*52
2 1
      X←(1025⍴-2*52),7
      (⎕DR +/X),(+/X)=7-1025×2*52
2 1
      +/1025⍴¯3
¯3075
      ⍝ ×/ of integers read from the first element: another element after whole blocks of 1 and ¯1, and a last element not 1
      ×/(1500⍴¯1),3,(600⍴1),5
15
      ×/(1024⍴¯1),(1024⍴1),¯1,7
¯7
      ×/(1023⍴1),¯1,¯9
9
      ×/2047⍴1 ¯1 ¯1
1
      ⍝ -\ of integers: blocks whose elements lie within plus or minus 2*51 and whose running sum within plus or minus 2*61 go untested, the others step by step; each against +\ of the alternating signs
      X←2049⍴2*51 ⋄ (⎕DR -\X),(-\X)≡+\X×(⍴X)⍴1 ¯1
2 1
      X←2049⍴-2*51 ⋄ (⎕DR -\X),(-\X)≡+\X×(⍴X)⍴1 ¯1
2 1
      X←2051⍴(2*51)-1 ⋄ (⎕DR -\X),(-\X)≡+\X×(⍴X)⍴1 ¯1
2 1
      X←2051⍴1-2*51 ⋄ (⎕DR -\X),(-\X)≡+\X×(⍴X)⍴1 ¯1
2 1
      X←(2*61),2050⍴5 ¯2 7 ⋄ (⎕DR -\X),(-\X)≡+\X×(⍴X)⍴1 ¯1
2 1
      X←((2*61)-1),2050⍴5 ¯2 7 ⋄ (⎕DR -\X),(-\X)≡+\X×(⍴X)⍴1 ¯1
2 1
      X←(1-2*61),2050⍴¯5 2 ¯7 ⋄ (⎕DR -\X),(-\X)≡+\X×(⍴X)⍴1 ¯1
2 1
      X←(¯1+2*61),(1023⍴0),(2*62),2050⍴1 ⋄ (⎕DR -\X),¯3↑-\X
2 6917529027641081855 6917529027641081854 6917529027641081855
      X←(1024⍴0),(2*62),(2*62),5 ⋄ (⎕DR -\X),¯3↑-\X
2 4611686018427387904 0 5
      (+/-\1025⍴3),(+/-\1024⍴3),-\⍳1
1539 1536 1
      ⍴-\⍬
0
      ⍝ Float scans along the last axis against the same scans down the first axis of two equal columns, across blocks; zeros are stored as 0, never ¯0 (whose sign bit 11 ⎕DR shows)
      ⎕RL←16807 ⋄ X←((?1030⍴1000)÷7)-70 ⋄ C←X,[1.5]X ⋄ Y←1030⍴1.5 ¯0.5 ⋄ D←Y,[1.5]Y
      ((+\X)≡(+⍀C)[;1]),((⌊\X)≡(⌊⍀C)[;1]),((⌈\X)≡(⌈⍀C)[;1]),(×\Y)≡(×⍀D)[;1]
1 1 1 1
      Z←+\2050⍴0.5 ¯0.5 ⋄ (∨/11 ⎕DR Z[2×⍳1025]),(+/Z),¯3↑Z
0 512.5 0 0.5 0
      Z←⌊\0.5 0 1 ¯0.25 0 ⋄ Z,∨/11 ⎕DR 1↓2↑Z
0.5 0 0 ¯0.25 ¯0.25 0
      Z←⌈\(1024⍴¯1.5),0 ⋄ (¯2↑Z),∨/11 ⎕DR ¯1↑Z
¯1.5 0 0
      Z←×\¯0.5 0 ¯1 ⋄ Z,∨/11 ⎕DR 1↓Z
¯0.5 0 0 0
      ⍝ Sums that leave the floats in the last element of the first block and in the second block
      +\(1022⍴0.5),1E308 1E308
DOMAIN ERROR
|      +\(1022⍴0.5),1E308 1E308
|       ^
      +\(1024⍴0.5),1E308 1E308
DOMAIN ERROR
|      +\(1024⍴0.5),1E308 1E308
|       ^
      ¯2↑⌈\1E308 2.5,1030⍴¯1E308
1E308 1E308
      

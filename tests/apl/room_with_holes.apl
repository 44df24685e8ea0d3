CLEAR WS
      ⍝ Primitives that need free room above the heap top compact the heap only when that room may be short: the same results just after a hole was made, the same least room for each with a hole and without, and WS FULL with its caret in a full workspace
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 'F6.2,I4' ⎕FMT 2 2⍴1.5 2 ¯3.25 4
  1.50   2
 ¯3.25   4
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ Q←4⍴0 ⋄ Q[2 4]←⊂'ab' (1 (2 3)) ⋄ Q
0 ab 1  2 3   0 ab 1  2 3
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ Q←4⍴0 ⋄ Q[2]←⊂2 2⍴⍳4 ⋄ (3⊃Q)←'x' ⋄ Q
0   1 2   x 0
    3 4
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ Q←1 (2 (3 (4 5))) ⋄ ((2 2 2)⊃Q)←⊂'deep' ⋄ Q
1 2 3 deep
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ Q←(1 0)(1 (0 1)) ⋄ (∊Q)←0.5×⍳5 ⋄ Q
0.5 1  1.5  2 2.5
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ∪(1 2)(3 (4 5))(1 2)'ab'(3 (4 5))
1 2  3  4 5  ab
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ((1 2)(3 (4 5))'ab')∩'ab'(1 2)
1 2  ab
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ((1 2)(3 (4 5))'ab')~⊂1 2
3  4 5  ab
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍴(0⍴⊂1 2)∩(1 2)(3 4)
0
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⌹2 2⍴4 2 1 3
 0.3 ¯0.2
¯0.1  0.4
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 1 2 3⌹3 2⍴1 2 3 4 5 7
¯0.07142857143 0.5
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍕(1 2)(3 (4 'ab'))
1 2  3 4 ab
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍕2 2⍴(2 2⍴⍳4) 'x' (1.5 (2 3)) ⍬
1 2         x
3 4

1.5  2 3
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 2 2⍴(2 2⍴⍳4) 'x' (1.5 (2 3)) ⍬
1 2         x
3 4

1.5  2 3
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 2 0 1/(1 2)(3 (4 'ab'))'c'
1 2  1 2  c
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 5⍴(1 2)(3 (4 'ab'))'c'
1 2  3 4 ab   c  1 2  3 4 ab
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ¯5↑(1 2)(3 (4 'ab'))'c'
0 0  0 0  1 2  3 4 ab   c
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⊂[2]2 3⍴1.5 2 3 'ab' (4 5) 6
1.5 2 3  ab  4 5  6
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 1 0 2 2 3⊂(1 2)'x' 3 (4 (5 6)) 7
1 2  3 4  5 6    7
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⊃(1 (2 3))((4 5) 6 7)
  1  2 3  0
4 5    6  7
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍴⊂[1]0 4⍴0
4
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍉2 3⍴(1 2)'ab' 3 (4 (5 6)) 'c' 7
1 2  4  5 6
 ab        c
  3        7
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ (2 2⍴(1 2)(3 (4 'ab'))'c'),⊂'xy'
1 2  3 4 ab    xy
c    1 2       xy
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ (1 2)(3 (4 1 0))×0.5
0.5 1  1.5  2 0.5 0
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 1 0 1∧(1 0)(1 (1 1))1
1 0  0  0 0  1
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 1 0 1 1\(1 2)(3 (4 'ab'))'c'
1 2  0 0  3 4 ab   c
      ⍝ Boxed displays, selective assignments through a nested structure, string search, XML and text forms, and character input, just after a hole
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⎕DISPLAY (1 2)(3 (4 'ab'))
┌→───────────────────────┐
│ ┌→──┐ ┌→─────────────┐ │
│ │1 2│ │   ┌→───────┐ │ │
│ └~──┘ │ 3 │   ┌→─┐ │ │ │
│       │   │ 4 │ab│ │ │ │
│       │   │   └──┘ │ │ │
│       │   └∊───────┘ │ │
│       └∊─────────────┘ │
└∊───────────────────────┘
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⎕DISPLAY 2 2⍴'x' (1.5 (2 3)) ⍬ (2 2⍴⍳4)
┌→──────────────────┐
↓     ┌→──────────┐ │
│ x   │     ┌→──┐ │ │
│ -   │ 1.5 │2 3│ │ │
│     │     └~──┘ │ │
│     └∊──────────┘ │
│ ┌⊖┐ ┌→──┐         │
│ │0│ ↓1 2│         │
│ └~┘ │3 4│         │
│     └~──┘         │
└∊──────────────────┘
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⎕DISPLAY 0⍴⊂2 2⍴'ab' 1 (⊂⍳2) 3
┌⊖────────────────┐
│ ┌→────────────┐ │
│ ↓ ┌→─┐        │ │
│ │ │  │      0 │ │
│ │ └──┘        │ │
│ │ ┌───────┐   │ │
│ │ │ ┌→──┐ │ 0 │ │
│ │ │ │0 0│ │   │ │
│ │ │ └~──┘ │   │ │
│ │ └∊──────┘   │ │
│ └∊────────────┘ │
└∊────────────────┘
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ Q←(1 (2 3))((4 5) (6 (7 8))) ⋄ (∊Q)←10×⍳8 ⋄ Q
10  20 30  40 50  60  70 80
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ Q←(1 2)(3 (4 5)) ⋄ (↑Q)←'ab' ⋄ Q
ab 3  4 5
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⎕SS 'abcabc' 'b' 'xy'
axycaxyc
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⎕XML 1 3⍴0 'a' 'x'
<a>x</a>

      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍴⎕XML '<a>x<b/>y</a>'
4 5
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ((1 2)(3 'ab')) ⎕EXPORT 'room.txt' ⋄ ⎕IMPORT 'room.txt'
1 2  3 ab

      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ (2 2⍴1 2 3 4) ⎕EXPORT 'room.csv' ⋄ ⎕IMPORT 'room.csv'
1 2
3 4
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 2 ⎕TF 'Z←(1 2)(3 (4 ''ab''))'
Z
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 2 ⎕TF 'Z←1÷0'

      'Add' ⎕NA '↓I4 kovanative|AddPair I4 I4'
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ Add 2 3
5
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍞←'      ' ⋄ X←⍞
      typed
      X
|      typed
      ⍝ The least room over the session's reserve in which each succeeds, found by halving, with no hole and with a hole of 320 bytes below the filler
      ∇R←K TRY X;W;H
[1] H←HOLE⍴0.5 ⋄ W←(⎕WA-8192+K)⍴' ' ⋄ H←0 ⋄ R←F X
[2] ∇
      ∇R←LEAST X;T;LO;HI;MID
[1] T←F X ⋄ LO←0 ⋄ HI←16384
[2] L:→(LO≥HI)/0 ⋄ R←LO ⋄ MID←⌊(LO+HI)÷2 ⋄ →(T≡'0' ⎕EA 'MID TRY X')/Y ⋄ LO←MID+1 ⋄ →L
[3] Y:HI←MID ⋄ R←LO ⋄ →L
[4] ∇
      ∇R←BOTH X
[1] HOLE←0 ⋄ R←LEAST X ⋄ HOLE←40 ⋄ R←R,LEAST X
[2] ∇
      X←⎕FX 'R←F X' 'R←''F5.1'' ⎕FMT X'
      BOTH 2 3⍴1.5
591 271
      BOTH 40 2⍴1.5
1551 1231
      X←⎕FX 'R←F X;Q' 'Q←5⍴0 ⋄ Q[2 3]←⊂X ⋄ R←Q'
      BOTH 1 2 (3 4)
1407 1087
      X←⎕FX 'R←F X;Q' 'Q←5⍴0 ⋄ (2⊃Q)←X ⋄ R←Q'
      BOTH 1 2 (3 4)
1175 855
      X←⎕FX 'R←F X;Q' 'Q←(1 (2 (3 4)))(5 6) ⋄ ((1 2 2)⊃Q)←X ⋄ R←Q'
      BOTH 1 2 (3 4)
1335 1015
      X←⎕FX 'R←F X' 'R←∪X,X'
      BOTH (1 2)(3 (4 5))'ab'
1127 807
      X←⎕FX 'R←F X' 'R←((2↑X),⊂''cd'')∪X'
      BOTH (1 2)(3 (4 5))'ab'
1007 687
      X←⎕FX 'R←F X' 'R←X∩⌽X'
      BOTH (1 2)(3 (4 5))'ab'
903 583
      X←⎕FX 'R←F X' 'R←X~⊂⊃X'
      BOTH (1 2)(3 (4 5))'ab'
1143 823
      X←⎕FX 'R←F X' 'R←(0⍴X)∩X'
      BOTH (1 2)(3 (4 5))'ab'
743 423
      X←⎕FX 'R←F X' 'R←1 0 2/X'
      BOTH (1 2)(3 (4 5))'ab'
751 431
      X←⎕FX 'R←F X' 'R←1 0 1 1\X'
      BOTH (1 2)(3 (4 5))'ab'
727 407
      X←⎕FX 'R←F X' 'R←5⍴X'
      BOTH (1 2)(3 (4 5))'ab'
727 407
      X←⎕FX 'R←F X' 'R←X×0.5'
      BOTH (1 2)(3 (4 5 (1 0 1)))
751 431
      X←⎕FX 'R←F X' 'R←1 2 3-X'
      BOTH ⊂1 (2 3)
655 335
      X←⎕FX 'R←F X' 'R←¯5↑X'
      BOTH (1 2)(3 (4 5))'ab'
727 407
      X←⎕FX 'R←F X' 'R←1↓X'
      BOTH (1 2)(3 (4 5))'ab'
703 383
      X←⎕FX 'R←F X' 'R←X,⊂''cd'''
      BOTH (1 2)(3 (4 5))'ab'
751 431
      X←⎕FX 'R←F X' 'R←(2 2⍴X),⊂1 2'
      BOTH (1 2)(3 (4 5))'ab'
1103 783
      X←⎕FX 'R←F X' 'R←1.5 2,[0.5]X'
      BOTH (1 2)(3 (4 5))
727 407
      X←⎕FX 'R←F X' 'R←⍉2 2⍴X'
      BOTH (1 2)(3 (4 5))'ab'
999 679
      X←⎕FX 'R←F X' 'R←1 1⍉3 3⍴X'
      BOTH (1 2)(3 (4 5))'ab'
1383 1063
      X←⎕FX 'R←F X' 'R←⊂[1]2 2⍴X'
      BOTH (1 2)(3 (4 5))'ab'
1031 711
      X←⎕FX 'R←F X' 'R←1 1 2 2⊂X'
      BOTH (1 2)(3 (4 5))'ab' 7
791 471
      X←⎕FX 'R←F X' 'R←⊃X'
      BOTH (1 2)(3 (4 5))'ab'
769 471
      X←⎕FX 'R←F X' 'R←⌹X'
      BOTH 3 3⍴2 1 1 1 3 1 1 1 4
719 399
      X←⎕FX 'R←F X' 'R←(⍳4)⌹X'
      BOTH 4 2⍴2 1 1 3 1 1 5 2
647 327
      X←⎕FX 'R←F X;Q' 'Q←(1 0)(1 (0 1)) ⋄ (∊Q)←X ⋄ R←Q'
      BOTH 0.5 1.5 2.5 3.5 4.5
1327 1007
      X←⎕FX 'R←F X' 'R←⎕DISPLAY X'
      BOTH (1 2)(3 (4 'ab'))
911 591
      BOTH 2 3⍴1.5 2 ¯3
551 231
      X←⎕FX 'R←F X;Q' 'Q←X ⋄ (∊Q)←⍳⍴∊X ⋄ R←Q'
      BOTH (1 (2 3))((4 5)(6 (7 8)))
1983 1663
      X←⎕FX 'R←F X;Q' 'Q←X ⋄ (↑Q)←''ab'' ⋄ R←Q'
      BOTH (1 2)(3 (4 5))
1335 1015
      X←⎕FX 'R←F X' 'R←⎕SS X ''b'' ''xy'''
      BOTH 'abcabc'
663 343
      X←⎕FX 'R←F X' 'R←⎕XML X'
      BOTH 1 3⍴0 'a' 'x'
567 247
      BOTH '<a>x<b/>y</a>'
1255 935
      X←⎕FX 'R←F X' 'X ⎕EXPORT ''least.csv'' ⋄ R←⎕IMPORT ''least.csv'''
      BOTH 2 2⍴⍳4
591 271
      X←⎕FX 'R←F X' 'R←Add X'
      BOTH 2 3
495 175
      ⎕NA '↓I4 kovanative|Split I4 >I4[2] >D8[1]'
      X←⎕FX 'R←F X' 'R←Split X'
      BOTH 7
583 263
      ⍝ Text executed, and a monadic scalar function on a nested argument, past a hole larger than the compaction threshold: the same success at every room as when they closed the holes first
      ∇R←X SWEEP KS;K;T
[1] T←F X ⋄ R←⍬
[2] L:→(0=⍴KS)/0 ⋄ K←↑KS ⋄ KS←1↓KS ⋄ R←R,T≡'0' ⎕EA 'K TRY X' ⋄ →L
[3] ∇
      HOLE←40000
      X←⎕FX 'R←F X' 'R←⍎X'
      '2+⍳3' SWEEP 25×¯1+⍳40
0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      X←⎕FX 'R←F X' 'R←''0'' ⎕EA X'
      '2+⍳3' SWEEP 25×¯1+⍳40
0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      X←⎕FX 'R←F X' 'R←⎕EC X'
      '2+⍳3' SWEEP 25×¯1+⍳40
0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      X←⎕FX 'R←F X' 'R←-X'
      (1 2)(3 (4 0.5)) SWEEP 25×¯1+⍳40
0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      X←⎕FX 'R←F X' 'R←⎕DISPLAY X'
      (1 2)(3 (4 'ab')) SWEEP 25×¯1+⍳40
0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      X←⎕FX 'R←F X;Q' 'Q←X ⋄ (∊Q)←⍳⍴∊X ⋄ R←Q'
      (1 (2 3))((4 5)(6 (7 8))) SWEEP 25×¯1+⍳40
0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      ⍝ Nested depth 3 through format, and a full workspace: WS FULL where the room runs out, and the workspace works on after )SIC
      X←⎕FX 'R←F X' 'R←⍕X'
      BOTH (1 (2 (3 'ab')))(2 2⍴⍳4)
935 615
      W←(⎕WA-300)⍴' '
      V←'F5.1' ⎕FMT 100 1⍴3.5
WS FULL
|      V←'F5.1' ⎕FMT 100 1⍴3.5
|                         ^
      )SIC
      V←⍕100⍴⊂1 2
WS FULL
|      V←⍕100⍴⊂1 2
|            ^
      )SIC
      Q←5⍴0 ⋄ Q[2]←⊂⍳50
WS FULL
|      Q←5⍴0 ⋄ Q[2]←⊂⍳50
|                    ^
      )SIC
      ⎕EX 'W'
1
      N←50⍴⊂1 2
      W←(⎕WA-300)⍴' '
      N
WS FULL
|      N
      )SIC
      ⎕EX 'W'
1
      'F5.1' ⎕FMT 1 2⍴3.5
  3.5  3.5
      ⍝ A boxed display, a selective assignment through a nested structure, XML and string search in a full workspace: WS FULL with its caret, and character input reads what fits
      Q←40⍴⊂1 2
      W←(⎕WA-300)⍴' '
      ⎕DISPLAY 100⍴⊂1 2
WS FULL
|      ⎕DISPLAY 100⍴⊂1 2
|                  ^
      )SIC
      (∊Q)←⍳80
WS FULL
|      (∊Q)←⍳80
|           ^
      )SIC
      ⎕XML 100 3⍴0 'a' 'x'
WS FULL
|      ⎕XML 100 3⍴0 'a' 'x'
|                ^
      )SIC
      Add 2 3
5
      )SIC
      ⍞←'      ' ⋄ X←⍞
      xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
WS FULL
|      ⍞←'      ' ⋄ X←⍞
|                     ^
      ⍴X
1
      ⎕EX 'W'
1
      ⍝ A native call reads its declaration where it is stored: it fails only when the free workspace is smaller than its least area
      W←(⎕WA-100)⍴' '
      Add 2 3
WS FULL
|      Add 2 3
|      ^
      )SIC
      ⎕EX 'W'
1
      H←1000⍴0.5 ⋄ W←(⎕WA-300)⍴' ' ⋄ H←0 ⋄ ⍞←'      ' ⋄ X←⍞
      xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
      ⍴X
406
      ⎕EX 'W'
1
      W←(⎕WA-300)⍴' '
      ⎕SS (500⍴'ab') 'b' 'xyz'
WS FULL
|      ⎕SS(500⍴'ab')'b' 'xyz'
|             ^
      )SIC
      ⎕EX 'W'
1
      ⍴⎕SS (500⍴'ab') 'b' 'xyz'
1000
      ⍝ Error reports past a hole larger than the compaction threshold, and in a full workspace with a hole below it: kept for ⎕EM where they fit once the holes are closed, printed at once where they do not; errors caught in a loop among remade arrays
      H←40000⍴0.5 ⋄ W←(⎕WA-100)⍴' ' ⋄ H←0 ⋄ 1÷0
DOMAIN ERROR
|      H←40000⍴0.5 ⋄ W←(⎕WA-100)⍴' ' ⋄ H←0 ⋄ 1÷0
|                                             ^
      ⍴⎕EM
3 47
      W←0
      H←40000⍴0.5 ⋄ W←(⎕WA-2000)⍴' ' ⋄ H←0 ⋄ 1÷0
DOMAIN ERROR
|      H←40000⍴0.5 ⋄ W←(⎕WA-2000)⍴' ' ⋄ H←0 ⋄ 1÷0
|                                              ^
      ⍴⎕EM
3 48
      W←0
      W←(⎕WA-150)⍴' ' ⋄ H←8⍴0.5 ⋄ H←0 ⋄ 1÷0
DOMAIN ERROR
|      W←(⎕WA-150)⍴' ' ⋄ H←8⍴0.5 ⋄ H←0 ⋄ 1÷0
|                                         ^
      ⍴⎕EM
3 0
      W←0
      W←(⎕WA-200)⍴' ' ⋄ H←8⍴0.5 ⋄ H←0 ⋄ 1÷0
DOMAIN ERROR
|      W←(⎕WA-200)⍴' ' ⋄ H←8⍴0.5 ⋄ H←0 ⋄ 1÷0
|                                         ^
      ⍴⎕EM
WS FULL
|      ⍴⎕EM
|      ^
      W←0
      W←(⎕WA-250)⍴' ' ⋄ H←8⍴0.5 ⋄ H←0 ⋄ 1÷0
DOMAIN ERROR
|      W←(⎕WA-250)⍴' ' ⋄ H←8⍴0.5 ⋄ H←0 ⋄ 1÷0
|                                         ^
      ⍴⎕EM
3 43
      W←0
      ∇R←E K
[1] H←40000⍴0.5 ⋄ W←(⎕WA-8192+K)⍴' ' ⋄ H←0 ⋄ R←÷0
[2] ∇
      E 60
WS FULL
E[1] H←40000⍴0.5 ⋄ W←(⎕WA-8192+K)⍴' ' ⋄ H←0 ⋄ R←÷0
|                                 ^
      ⍴⎕EM
3 50
      )SIC
      W←0
      E 3000
DOMAIN ERROR
E[1] H←40000⍴0.5 ⋄ W←(⎕WA-8192+K)⍴' ' ⋄ H←0 ⋄ R←÷0
|                                                ^
      ⍴⎕EM
3 50
      )SIC
      W←0
      ∇R←T N;I;A
[1] R←⍬
[2] :For I :In ⍳N
[3] A←(I×20000)⍴0.5
[4] :Try
[5] ÷0×I
[6] :CatchAll
[7] R←R,(⍴⎕EM),⍴A
[8] :EndTry
[9] :EndFor
[10] ∇
      T 4
3 13 20000 3 13 40000 3 13 60000 3 13 80000
      )CLEAR
CLEAR WS
      ⍝ Format of references, and classes made from names and trimmed, past a hole just made: the same results and errors as with no hole
      ∇Pt {
{Pt}:
      X←1
{Pt}:
      }
      P←⎕NEW 'Pt'
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍕P P
NONCE ERROR
|      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍕P P
|                                ^
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍕2 2⍴P
NONCE ERROR
|      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ ⍕2 2⍴P
|                                ^
      A←1 ⋄ B←'b'
      ∇R←C
[1] R←3
[2] ∇
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 'Pt' ⎕IC 4 1⍴'ABCA'
1 1 1 0
      Q←⎕NEW 'Pt' ⋄ Q.A Q.B Q.C
1 b 3
      ⎕NC 3 1⍴'ABC'
0 0 0
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 'Kn' ⎕IC 'ALongMemberNameMadeJustNow'
1
      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 'Pt' ⎕RC 3 1⍴'AZB'
1 0 1
      Q.⎕STATE 0

      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 'Kn:Pt' ⎕IC 'Z'
DOMAIN ERROR
|      H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0 ⋄ 'Kn:Pt' ⎕IC 'Z'
|                                        ^
      ⍝ A class extended with long names past a hole larger than the compaction threshold below it: the names made move the class record
      H←40000⍴0.5 ⋄ S←0 ⋄ 'Kx' ⎕IC 'S' ⋄ H←0 ⋄ 'Kx' ⎕IC 'ALongNameMadeNowForKx'
1
1
      ALongNameMadeNowForKx←5 ⋄ H←40000⍴0.5 ⋄ Q2←⎕NEW 'Kx' ⋄ H←0 ⋄ 'Kx' ⎕IC 3 21⍴'AnotherLongNameMadeNoALongNameMadeNowForKxS'
1 1 1
      Q2.ALongNameMadeNowForKx
5
      Kx.⎕MEMBERS
ALongNameMadeNowForKx Kx 2 0 0
AnotherLongNameMadeNo Kx 2 0 2
S                     Kx 2 0 0
SAnotherLongNameMadeN Kx 2 0 2
      ⍝ The least room over the session's reserve in which each succeeds, with no hole and with a hole below the filler
      ∇R←K TRY X;W;H
[1] H←HOLE⍴0.5 ⋄ W←(⎕WA-8192+K)⍴' ' ⋄ H←0 ⋄ R←F X
[2] ∇
      ∇R←LEAST X;T;LO;HI;MID
[1] T←F X ⋄ LO←0 ⋄ HI←16384
[2] L:→(LO≥HI)/0 ⋄ R←LO ⋄ MID←⌊(LO+HI)÷2 ⋄ →(T≡'0' ⎕EA 'MID TRY X')/Y ⋄ LO←MID+1 ⋄ →L
[3] Y:HI←MID ⋄ R←LO ⋄ →L
[4] ∇
      ∇R←BOTH X
[1] HOLE←0 ⋄ R←LEAST X ⋄ HOLE←40 ⋄ R←R,LEAST X
[2] ∇
      X←⎕FX 'R←F X' 'R←''⎕ET'' ⎕EA ''⍕X'''
      BOTH 3⍴P
775 455
      BOTH 2 2⍴P
791 471
      S0←0 ⋄ 'Ks' ⎕IC 'S0'
1
      X←⎕FX 'R←F X' 'R←''Ks'' ⎕RC X⊣''Ks'' ⎕IC X'
      BOTH 3 2⍴'S1S2S3'
575 255
      ⍝ A full workspace: WS FULL with its caret, then a working statement after )SIC
      N←'M',⊃⍕¨10+⍳50
      W←(⎕WA-300)⍴' '
      'Pt' ⎕IC N
WS FULL
|      'Pt' ⎕IC N
|           ^
      )SIC
      ⍕P P
NONCE ERROR
|      ⍕P P
|      ^
      )SIC
      'Pt' ⎕RC 1 1⍴'C'
1
      ⎕EX 'W'
1
      'Pt' ⎕IC 2 3⍴'M01M02'
1 1
      

CLEAR WS
      )SYMBOLS 54
WAS 1026
      ⍝ Where names lie in the table shows in a saved workspace, where entry K (from 0) is 32 bytes at 7112+32×K
      ⍝ with its name's length in byte 17: a name of up to 7 characters lies reversed in the bytes below 7, a
      ⍝ longer one 12 bytes into the block whose offset is the first 8 bytes.  ENTRIES lists the entries in use.
      ∇R←ENTRIES F;T;N;B;K;L;W
[1] T←F ⎕NTIE 0
[2] N←+/⎕NREAD T 163 1 6596
[3] B←(N,32)⍴¯1+⎕AV⍳⎕NREAD T 0 (32×N) 7112
[4] R←(0,16)⍴' '
[5] :For K :In (B[;18]≠0)/⍳N
[6] L←B[K;18]
[7] :If L≤7
[8] W←⎕AV[1+L↑⌽B[K;⍳7]]
[9] :Else
[10] W←⎕NREAD T 0 L (12+256⊥⌽B[K;⍳8])
[11] :EndIf
[12] R←R⍪16↑(⍕K-1),' ',W
[13] :EndFor
[14] N←⎕NUNTIE T
[15] ∇
      ⍝ A's bucket overflows into B's, ∆'s (the last) round to the first entries
      A1←A2←A3←A4←1
      ∆1←∆2←∆3←2
      ALONGNAME1←ZLONGNAME2←⍙X←3
      )SAVE TABLE
~[-0-9/.:]+ [-0-9/.:]+
      ENTRIES 'TABLE.aws'
0 ⎕AV
1 ⎕NUNTIE
2 B
3 A1
4 A2
5 A3
6 A4
7 ∆1
8 ENTRIES
9 ∆2
10 F
11 ∆3
12 ALONGNAME1
13 ⍙X
20 K
22 L
26 N
34 R
38 T
44 W
50 ZLONGNAME2
52 ⎕NTIE
53 ⎕NREAD
      ⍝ names given back leave free entries; new names take the first free one from their bucket's start
      ⎕EX 'A2' ⋄ ⎕EX '∆1'
1
1
      )ERASE A3 ZLONGNAME2
      B1←C1←∆4←4
      AXLONGNAME←∆5←5
      )SAVE TABLE
~[-0-9/.:]+ [-0-9/.:]+
      ENTRIES 'TABLE.aws'
0 ⎕AV
1 ⎕NUNTIE
2 B
3 A1
4 B1
5 C1
6 A4
7 ∆4
8 ENTRIES
9 ∆2
10 F
11 ∆3
12 ALONGNAME1
13 ⍙X
14 AXLONGNAME
15 ∆5
20 K
22 L
26 N
34 R
38 T
44 W
52 ⎕NTIE
53 ⎕NREAD
      ⍝ a copy into a table that already holds other names
      )CLEAR
CLEAR WS
      )SYMBOLS 54
WAS 1026
      BB←CC←0
      )COPY TABLE A1 ∆4 AXLONGNAME
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )COPY TABLE
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      )SAVE COPIED
~[-0-9/.:]+ [-0-9/.:]+
      ENTRIES 'COPIED.aws'
0 A1
1 AXLONGNAME
2 BB
3 B1
4 CC
5 C1
6 A4
7 B
8 ENTRIES
9 ⎕NREAD
10 F
11 ⎕AV
12 ⎕NUNTIE
13 ∆2
14 ∆3
15 ALONGNAME1
16 ⍙X
17 ∆5
20 K
22 L
26 N
34 R
38 T
44 W
52 ∆4
53 ⎕NTIE
      ⍝ a loaded table finds its names, and new names take the first free entries from their buckets' starts
      )LOAD TABLE
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      A1 ∆4 AXLONGNAME ALONGNAME1
1 4 5 3
      A2←A3LONGNAME←∆6←6
      )SAVE TABLE
~[-0-9/.:]+ [-0-9/.:]+
      ENTRIES 'TABLE.aws'
0 ⎕AV
1 ⎕NUNTIE
2 B
3 A1
4 B1
5 C1
6 A4
7 ∆4
8 ENTRIES
9 ∆2
10 F
11 ∆3
12 ALONGNAME1
13 ⍙X
14 AXLONGNAME
15 ∆5
16 A2
17 A3LONGNAME
18 ∆6
20 K
22 L
26 N
34 R
38 T
44 W
52 ⎕NTIE
53 ⎕NREAD
      ⎕NL 2
A1
A2
A3LONGNAME
A4
ALONGNAME1
AXLONGNAME
B1
C1
∆2
∆3
∆4
∆5
∆6
⍙X
      )VARS
A1      A2      A3LONGNAME      A4      ALONGNAME1      AXLONGNAME      B1
C1      ∆2      ∆3      ∆4      ∆5      ∆6      ⍙X
      )FNS
ENTRIES
      ⍝ of the 25 free entries left, Q1 to Q19 take all but the 6 (an eighth of the table) kept for system
      ⍝ names; Q20 finds the table full
      ∇FILL;I
[1] :For I :In ⍳100
[2] ⍎'Q',(⍕I),'←I'
[3] :EndFor
[4] ∇
      FILL
SYMBOL TABLE FULL
      I
20
      )RESET
      ⍝ a line that makes no name still runs in the full table: name queries, with system names not yet in it
      ⍴⎕NL 3
2 7
      ⎕NC 2 3⍴'Q1 Q20'
2 0
      ⍴⎕NL 2 ⋄ ⎕SYMB
33 10
50 54
      ⍝ a new name does not fit, first word or last, and the report shows the whole line
      X←⎕NL 2
SYMBOL TABLE FULL
X←⎕NL 2
^
      ⍴⎕NL 2 ⋄ NEWNAME←⎕NC 'Q1'
SYMBOL TABLE FULL
⍴⎕NL 2 ⋄ NEWNAME←⎕NC 'Q1'
|         ^
      ⍝ an entry given back beyond the kept ones takes a new name again
      ⎕EX 'Q19'
1
      X←⍴⎕NL 2
      X
32 10
      

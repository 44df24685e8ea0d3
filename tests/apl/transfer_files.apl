CLEAR WS
      ⍝ OUT writes each object's transfer form in records of 80 columns and a line end
      )OUT clear
      ⍝ a clear workspace: the seven system variables, 82 bytes each
      ⎕HOST 'wc -c < clear.atf'
574
      ⎕HOST 'cut -c1-12 clear.atf'
XN?PP 0 10
XN?IO 0 1
XN?CT 0 3E?1
XC?FC 1 0
XN?RL 0 1680
XC?PR 0
XC?LX 1 0
      ⎕HOST 'head -c 82 clear.atf | od -An -tu1 -j78'
  32 248  13  10
      ⍝ a form of 71 characters is one record; 72 make a blank record and an X record
      A←63⍴'x'
      B←64⍴'y'
      )OUT a71 A
      )OUT a72 B
      ⎕HOST 'wc -c < a71.atf; cut -c1 a71.atf'
82
X
      ⎕HOST 'wc -c < a72.atf; cut -c1 a72.atf'
164

X
      ⍝ a round trip of variables, functions and system variables
      A←2 3⍴⍳6 ⋄ T←'it''s' ⋄ F←0.1 ¯2.5 ⋄ E←⍳0 ⋄ N←(1 2)(3 4) ⋄ ⎕IO←0 ⋄ ⎕PR←'*'
      ∇Z←G X
[1] Z←X+1 ⋄ 'q'
[2] ∇
      )OUT all
      )CLEAR
CLEAR WS
      )IN all
      A ⋄ T ⋄ F ⋄ ⍴E ⋄ ⎕IO ⋄ ⎕PR
1 2 3
4 5 6
it's
0.1 ¯2.5
0
0
*
      G 1
q
2
      N≡(1 2)(3 4)
1
      ⍝ names asked for and not there are reported
      )ERASE N
      )IN all N ZZ
NOT FOUND: ZZ
      N
1 2  3 4
      M←2 2⍴(1 'ab')(⊂2 3)(3.5)('x' (4 5)) ⋄ M2←M
      )OUT nest M
      )ERASE M
      )IN nest
      M≡M2
1
      ⍝ an EBCDIC record of 80 bytes without a line end
      ⍴⎕HOST 'printf ''\347\303\301@\361@\362@\301\302'' > eb.atf; printf ''@%.0s'' $(seq 70) >> eb.atf'
0
      )ERASE A
      )IN eb
      A
AB
      ⍝ records with a line feed alone, and comment records, are read too
      ⍴⎕HOST 'printf ''* made by hand\nXCB 1 2 hi\n'' > lf.atf'
0
      )IN lf
      B
hi
      ⍝ a record of unknown type
      ⍴⎕HOST 'printf ''QCB 0 z\n'' > bad.atf'
0
      )IN bad
WS INVALID
      )IN nothere
WS NOT FOUND
      ⍝ ⎕TF reads the extended forms it writes
      X←2 2⍴'ab'
      Y←2 ⎕TF 'X'
      )ERASE X
      2 ⎕TF Y
X
      X
ab
ab
      2 ⎕TF 'V←0⍴0'
V
      ⍴V
0
      2 ⎕TF '⎕FX ''R←H'' ''R←7'''
H
      H
7
      2 ⎕TF 'W←(1 2) (3 4)'
W
      W
1 2  3 4
      ⍝ other extended forms are executed: the value, the name assigned, or empty for an error
      2 ⎕TF 'W←1+2'
W
      W
3
      2 ⎕TF 'W←1÷0'

      W
3
      2 ⎕TF '1+2'
3
      2 ⎕TF '''abc'''
abc
      1 ⎕TF 'W←1+2'

      2 ⎕TF '⎕IO←0'
⎕IO
      ⎕IO
0
      ⎕IO←1
      2 ⎕TF 'Q←→'

      ⎕NC 'Q'
0
      2 ⎕TF 'H←⍎''2+3'''
H
      H
5
      ⍝ a function's name is expunged before a value is assigned to it
      ∇R←DBL X
[1] R←X×2
[2] ∇
      2 ⎕TF 'DBL←5×2'
DBL
      DBL
10
      ⍝ inside a function, and inside execute-controlled text
      ∇R←RUNTF
[1] R←2 ⎕TF 'Z←10×⍳2'
[2] ∇
      RUNTF
Z
      Z
10 20
      ⎕EC '2 ⎕TF ''Y←÷0'''
1  0 0
      ⍝ ⎕HT has a transfer form, so OUT and IN carry it
      ⎕HT←8 16 24
      2 ⎕TF '⎕HT'
⎕HT←8 16 24
      1 ⎕TF '⎕HT'
N⎕HT 1 3 8 16 24
      )OUT tabs ⎕HT
      ⎕HT←⍳0
      2 ⎕TF '⎕HT'
⎕HT←0⍴0
      )IN tabs
      ⎕HT
8 16 24
      2 ⎕TF '⎕HT←5'
⎕HT
      ⎕HT
5
      
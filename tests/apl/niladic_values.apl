CLEAR WS
      ⍝ Character constants
      ⎕A
ABCDEFGHIJKLMNOPQRSTUVWXYZ
      ⎕a
abcdefghijklmnopqrstuvwxyz
      ⎕D
0123456789
      ⍴⎕AV
256
      ⎕AV[⍳10]≡⎕TCNUL,⎕AF ⍳9
1
      ⍴⎕C
33
      ⎕UCS ¯1↑⎕C
127
      ⍴⎕M
12 9
      ⍴⎕W
7 9
      ⎕M[1 12;]
JANUARY
DECEMBER
      ⎕W
SUNDAY
MONDAY
TUESDAY
WEDNESDAY
THURSDAY
FRIDAY
SATURDAY
      ⍴⎕TC
3
      ⎕AF ⎕TC
8 13 10
      ⎕B≡⎕TCBS
1
      ⍴⍴⎕B
0
      ⎕AF ⎕B ⎕I ⎕L ⎕R ⎕T ⎕N
8 0 10 13 137 1
      ⍝ ⎕y is found whether its letter is typed small or capital
      ⎕AF ⎕y
5 6
      ⎕AF ⎕TCBEL ⎕TCBS ⎕TCDEL ⎕TCESC ⎕TCFF ⎕TCHT ⎕TCLF ⎕TCNL ⎕TCNUL
135 8 255 155 140 137 10 13 0
      ⍝ ⎕LC: empty in immediate execution, innermost line first inside functions
      ⍴⎕LC
0
      ∇R←F
[1] R←⎕LC,⎕CL
[2] ∇
      ∇R←G
[1] R←0
[2] R←F
[3] ∇
      G
1 2 1
      ⍝ Executed text is not a level of its own
      ⍎'G'
1 2 1
      ⍴⎕CL

      ⎕CL
0
      ⍝ ⎕WA falls when a large array is made and rises when it goes
      W←⎕WA ⋄ X←100000⍴1.5 ⋄ W>⎕WA
1
      W←⎕WA ⋄ X←0 ⋄ W<⎕WA
1
      ⍝ the pages a compaction leaves above the heap top are given back and
      ⍝ come back as the heap grows into them again
      N←⌊⎕WA÷24 ⋄ X←N⍴1.5 ⋄ Y←⍳3 ⋄ X←0 ⋄ +/Y
6
      X←N⍴2.5 ⋄ ((+/X)=2.5×N),(N=⍴X),Y
1 1 1 2 3
      ⍝ Workspace size, symbol table, task values
      ⎕WSSIZE≥⎕WA
1
      2=⍴⎕SYMB
1
      1026=1↓⎕SYMB
1
      ⍴⍴⎕ID
0
      ⎕TT
0
      ⎕UL
1
      ⍝ ⎕AI: seven integers, the fifth 700
      ⍴⎕AI
7
      ⎕AI[1 5]
1000 700
      ⍝ ⎕TS: year, month, day, hour, minute, second, millisecond
      ⍴⎕TS
7
      ⎕DR ⎕TS
2
      (⎕TS[1]≥2026),(⎕TS[2]∊⍳12),(⎕TS[3]∊⍳31),(⎕TS[4]<24),(⎕TS[5]<60),(⎕TS[6]<60),⎕TS[7]<1000
1 1 1 1 1 1 1
      ⍝ ⎕TIME: the time stamp as the TIME command shows it (the hour has one or two digits)
      (⍴⎕TIME)∊18 19
1
      ⎕DR ⎕TIME
4
      

CLEAR WS
      ⍝ Values of middle sizes, which no list of holes takes back, made line after line in functions: the holes they leave are closed between the lines, and every value kept stays intact
      ⎕FX 'R←LOOP N;I;V' 'R←0' ':For I :In ⍳N' 'V←I+⍳1000' 'R←R+V[1000]-V[1]' ':EndFor'
LOOP
      W←⎕WA
      LOOP 500
499500
      W-⎕WA
32
      ⎕FX 'R←BRANCH N;I;T' 'R←⍬ ⋄ I←0' 'L:T←(2000+I)⍴⎕A[1+26|I]' 'R←R,T[2000]' '→(N>I←I+1)/L'
BRANCH
      X←BRANCH 300
      (⍴X),X[1 2 26 27 300]≡'ABZAN'
300 1
      ⍝ Locals of every level of a recursion hold middle-size values while the levels below make and drop theirs
      ⎕FX 'R←DEEP N;V' 'V←N+⍳700' '→(N=0)/E' 'R←(+/V)+DEEP N-1' '→0' 'E:R←+/V'
DEEP
      DEEP 200
63385350
      ⍝ A derived function holds its partial result and an operator its operand's values while the function it applies makes and drops values
      ⎕FX 'R←MID N;V' 'V←N×⍳800' 'R←+/V'
MID
      +/MID¨⍳400
25696080000
      ⎕FX 'R←A JOIN B;V' 'V←⍳900' 'R←A+B+V[900]'
JOIN
      JOIN/⍳300
314250
      ⍝ A :For over a nested array of middle-size items, with executed text and an error caught on its lines
      ⎕FX 'R←OVER W;X;K' 'R←0' ':For X :In W' 'K←⍎''+/X''' 'K←''K'' ⎕EA ''K÷0''' 'R←R+K' ':EndFor'
OVER
      OVER (⍳300)+⊂⍳1000
195300000
      ⍝ Nested values kept across the lines of a loop while their neighbours are dropped
      ⎕FX 'R←KEEP N;I;V' 'R←⍬' ':For I :In ⍳N' 'V←(⍳900) (I⍴''x'')' ':If 0=50|I' 'R←R,⊂V' ':EndIf' ':EndFor'
KEEP
      Z←KEEP 500
      ⍴Z
10
      (+/+/¨1⊃¨Z),(+/∊⍴¨2⊃¨Z),∧/∊'x'=2⊃¨Z
4054500 2750 1
      W←⎕WA
      Z←0
      ⎕WA-W
75792
      

CLEAR WS
      ⍝ Nested searches of items holding floats under a ⎕CT large enough that whole ranges of numbers share a bucket, against definitions that compare every pair by match
      ⎕FX 'R←A PIDX B' 'R←⎕IO++⌿∧⍀~A∘.≡B'
PIDX
      ⎕FX 'R←A PMEM B' 'R←∨/A∘.≡B'
PMEM
      ⎕FX 'R←A CHECK B;U' 'U←A,B' 'R←((A⍳B)≡A PIDX B),((B∊A)≡B PMEM A),((∪U)≡((⍳⍴U)=U PIDX U)/U),((B~A)≡(~B PMEM A)/B),(B∩A)≡(B PMEM A)/B' 'R←∧/R'
CHECK
      ⍝ Each item of A moved by just under ⎕CT up and down, by just over it, and by ⎕CT, where rounding decides
      ⎕FX 'R←NEAR A' 'R←(A×1+0.9×⎕CT),(A×1-0.9×⎕CT),(A×1+1.1×⎕CT),A×1-⎕CT'
NEAR
      ⍝ Fixtures: a grid through a binade as items of one number and as pairs; integer pairs beside float pairs; zeros, negatives, subnormals and numbers so tiny that match takes them for 0; integers beyond 2*53 beside floats; items of three numbers all near 2*65 or 2*¯511, where wide buckets have edges under some ⎕CT; items of four numbers, the first three much alike
      ∇R←ALL CT;⎕CT;E;F;I;Z;B;C;K
[1] ⎕CT←CT
[2] E←1+(⍳120)÷120
[3] F←E,¨⌽E
[4] I←⊂[⎕IO+1]60 2⍴⍳120
[5] Z←(⊂0 1),(⊂(0×¯1),1),(⊂¯1 0),(⊂(2*¯1074)×3 1),(⊂1E¯310 1),(⊂(-1E¯310),1),(⊂(2*¯1050),0),(⊂(-2*¯1050),0)
[6] Z←Z,(⊂0 0),(⊂(2*¯1074),0),(⊂¯1E¯310 0),(-E),¨E
[7] B←((2*53)+⍳100),¨0.5
[8] C←(⊂[⎕IO+1](2*65)×1+1E¯5×60 3⍴⍳180),⊂[⎕IO+1](2*¯511)×1+1E¯3×60 3⍴⍳180
[9] R←(,¨E) CHECK NEAR ,¨E
[10] R←R,(⌽F) CHECK NEAR F
[11] R←R,(I,F) CHECK I,NEAR I,F
[12] R←R,Z CHECK NEAR Z
[13] R←R,(,¨(2*53)+⍳100) CHECK (⊂¨(2*53)+⍳100),B,NEAR B
[14] R←R,C CHECK NEAR C
[15] K←(⊂[⎕IO+1](2*65)×1+1E¯5×120 3⍴⍳7),¨⍳120
[16] R←R,K CHECK NEAR K
[17] ∇
      ⍝ Zero and the default, either side of where leading numbers join the hash, inside the bounds of bucketing and just beyond
      ALL¨0 1E¯14 4E¯7 5E¯7 1E¯5 1E¯3 0.1 0.12 0.125
1 1 1 1 1 1 1  1 1 1 1 1 1 1  1 1 1 1 1 1 1  1 1 1 1 1 1 1  1 1 1 1 1 1 1  1 1
|      1 1 1 1 1  1 1 1 1 1 1 1  1 1 1 1 1 1 1  1 1 1 1 1 1 1
      ⎕IO←0
      ALL¨1E¯5 1E¯3 0.1
1 1 1 1 1 1 1  1 1 1 1 1 1 1  1 1 1 1 1 1 1
      ⍝ Characters, references, empty items and depth 3 beside integer pairs and floats
      ∇K {
{K}:
      }
      R1←⎕NEW 'K'
      R2←⎕NEW 'K'
      M←(⊂[⎕IO+1]150 2⍴⍳300),(⊂R1),(⊂R2 1.5),(⊂'ab'),(⊂1.5 'a'),(⊂⍬),(⊂''),(⊂0⍴⊂⍬),(⊂⊂⊂1.5 2),⊂⊂⊂1 2
      ⎕CT←1E¯3
      M CHECK ⌽M
1
      M CHECK (⊂R2 1.5005),(⊂⊂⊂1.5 2.001),(⊂'a' 1.5),⊂⊂⊂1 2.001
1
      (M⍳(⊂R2 1.5005),(⊂⊂⊂1.5 2.001),(⊂⊂⊂1 2.001)),M⍳⊂1.5 'a'
151 157 158 153
      ⍝ Items nested deeper than their hash looks, with floats at the bottom, beside the same items three levels deep
      ⎕FX 'R←N DEEP X;I' 'R←X' ':For I :In ⍳N' 'R←⊂R' ':EndFor'
DEEP
      D←(⊂[⎕IO+1]50 2⍴⍳100),(⊂¨18 DEEP¨(1 2.003)(1 2.0015)(1 2)),(⊂¨3 DEEP¨(1 2.003)(1 2.0015)(1 2)),⊂[⎕IO+1]50 2⍴⍳100
      D CHECK ⌽D
1
      (D⍳D)[50+⍳6]
50 50 51 53 53 54
      

CLEAR WS
      ⍝ A scalar result takes the block of a dying argument; a name's value is never written over
      A←5 ⋄ B←A+0 ⋄ A B
5 5
      B←A×1 ⋄ B←B+1 ⋄ A B
5 6
      A+A
10
      C←2 ⋄ C←C×C ⋄ C←C×C ⋄ C A
16 5
      (A+1)×(A+2)
42
      A-(A+1)
¯1
      (2+3)-A
0
      ⍝ Integer results leaving the range at 2*63, from names, constants and results
      M←9223372036854775807
      M+1
9.223372037E18
      ⎕DR M+1
3
      1+M
9.223372037E18
      M-¯1
9.223372037E18
      ¯1-M
¯9223372036854775808
      (-M)-2
¯9.223372037E18
      ⎕DR (-M)-1
2
      M×2
1.844674407E19
      ⎕DR M×2
3
      H←4611686018427387904
      H+H
9.223372037E18
      ⎕DR H+H
3
      H+(H-1)
9223372036854775807
      ⎕DR H+(H-1)
2
      M⌈1
9223372036854775807
      M⌊(M+0)
9223372036854775807
      ⍝ Booleans, integers and floats mixed
      T←1=1 ⋄ U←0=1 ⋄ F←2.5
      T+T
2
      ⎕DR T+T
2
      T-U
1
      T×F
2.5
      F-T
1.5
      ⎕DR F-T
3
      F×2
5
      ⎕DR F×2
3
      2.5+2.5
5
      ⎕DR 2.5+2.5
3
      T∧T
1
      T∨U
1
      T⍲T
0
      T⍱U
0
      ⎕DR T∧T
1
      T∧2
DOMAIN ERROR
|      T^2
|       ^
      T+2=2
2
      7÷2
3.5
      ⎕DR 8÷2
3
      7÷0
DOMAIN ERROR
|      7÷0
|       ^
      0÷0
1
      F⌈3
3
      3⌊F
2.5
      7|F
2.5
      ⍝ Negative zero becomes zero
      Z←0×¯1.5
      Z
0
      ⎕DR Z
3
      Z=0
1
      1÷Z
DOMAIN ERROR
|      1÷Z
|       ^
      Y←¯0.5×0
      Y-0
0
      ⎕DR Y
3
      ⍝ Comparisons: exact between integers, tolerant when a float takes part
      E←1+1E¯15
      1=E
1
      E=1
1
      1<E
0
      E>1
0
      1≤E
1
      E≥1
1
      E≠1
0
      ⎕CT←0
      1=E
0
      E=1
0
      1<E
1
      E>1
1
      1≤E
1
      E≠1
1
      ⎕CT←1E¯14
      M=M-1
0
      M>M-1
1
      (M-1)<M
1
      M=9223372036854775806+1
1
      ⍝ Origin does not touch a scalar function
      ⎕IO←0
      A+1
6
      ⎕IO←1
      ⍝ Labels, locals and a loop keep their values
      ∇R←LAB N;I;S
[1] S←0 ⋄ I←0
[2] TOP:I←I+1
[3] S←S+TOP×I
[4] →TOP×⍳I<N
[5] R←S,I,TOP
[6] ∇
      LAB 5
30 5 2
      ∇R←FIB N
[1] →2+N<2
[2] R←(FIB N-1)+FIB N-2 ⋄ →0
[3] R←N
[4] ∇
      FIB 15
610
      ⍝ Operators and selective assignment apply the same functions
      +/1 2 3
6
      +/(1)(2)(3)
6
      ×/2 3 4
24
      1 2 3∘.+4
5 6 7
      +¨1 2 3
1 2 3
      (1 2)+¨3
4 5
      V←1 2 3
      (2↑V)←V[1]+10
      V
11 11 3
      (⊃V)←A+1
      V
6 6 6
      V[2]←A×2
      V
6 10 6
      ⍎'A+1'
6
      ⍝ Results near a full workspace
      W←(⎕WA-300)⍴' '
      A←A+1
      A
6
      A←A+A
      A
12
      Q←A×2
      Q
24
      ⎕EX 'W'
1
      W←(⎕WA-120)⍴' '
      A←A+1
      A
13
      Q←A×Q
      Q
312
      A+Q
325
      ⎕EX 'W'
1
      W←(⎕WA-60)⍴' '
WS FULL
|      W←(⎕WA-60)⍴' '
|                ^
      A←A+1
      A
14
      A+Q
326
      ⎕EX 'W'
0
      A+1
15
      ⍝ Monadic functions on names, constants and results
      -A
¯14
      -(A+1)
¯15
      -M
¯9223372036854775807
      -(-M)-1
9.223372037E18
      ⎕DR -(-M)-1
3
      |(-M)-1
9.223372037E18
      ⎕DR |(-M)-1
3
      ×-A
¯1
      ×0
0
      ×F
1
      -F
¯2.5
      |-F
2.5
      ⌊F
2
      ⌈F
3
      ⌊-F
¯3
      ⌈-F
¯2
      ⎕DR ⌊F
2
      ⌊E
1
      ⌈E
1
      ⎕CT←0
      ⌊E
1
      ⌈E
2
      ⎕CT←1E¯14
      ~T
0
      ~U
1
      ~1
0
      ~(1-1)
1
      ~2
DOMAIN ERROR
|      ~2
|      ^
      ~0.5
DOMAIN ERROR
|      ~0.5
|      ^
      ⎕DR ~T
1
      -T
¯1
      ⎕DR -T
2
      |T
1
      ⌊1E300
1E300
      ⎕DR ⌊1E300
3
      

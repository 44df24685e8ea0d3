CLEAR WS
      ⍝ a program stopped by an error, corrected in place with ⎕FX and resumed
      ⎕FX 'R←TOTAL N;I' 'R←0 ⋄ I←0' 'L:I←I+1' 'R←R+I÷I-3' '→(I<N)/L'
TOTAL
      ⎕FX 'SHOW' '''total: '',⍕TOTAL 5'
SHOW
      SHOW
DOMAIN ERROR
TOTAL[3] R←R+I÷I-3
|              ^
      ⎕FX 'R←TOTAL N;I' 'R←0 ⋄ I←0' 'L:I←I+1' 'R←R+I÷I+3' '→(I<N)/L'
TOTAL
      )SI
TOTAL[3] *
SHOW[1]
      ⍝ the stopped line is listed as it now reads, the old error position gone with it
      )SIS
TOTAL[3]
R←R+I÷I+3
SHOW[1]
'total: ',⍕TOTAL 5
*       SHOW
      →⎕LC
total: ¯0.8035714286
      )SI
      ⍝ the same with the ∇ editor
      ⎕FX 'R←TWICE N' 'R←N÷0' 'R←R×2'
TWICE
      TWICE 4
DOMAIN ERROR
TWICE[1] R←N÷0
|            ^
      ∇TWICE[1]R←N
[2] ∇
      →⎕LC
8
      ⍝ a changed header, label or nesting damages the level: it cannot go on
      ⎕FX 'R←TWICE N' 'R←N÷0' 'R←R×2'
TWICE
      TWICE 4
DOMAIN ERROR
TWICE[1] R←N÷0
|            ^
      ⎕FX 'R←TWICE M' 'R←M' 'R←R×2'
SI DAMAGE
TWICE
      )SI
TWICE[¯1] *
      →⎕LC
      )SI
      ⎕FX 'R←TWICE N' 'R←N÷0' 'R←R×2'
TWICE
      TWICE 4
DOMAIN ERROR
TWICE[1] R←N÷0
|            ^
      ⎕FX 'R←TWICE N' 'K:R←N' 'R←R×2'
SI DAMAGE
TWICE
      )SI
TWICE[¯1] *
      →⎕LC
      ⎕FX 'R←TWICE N' 'R←N÷0' 'R←R×2'
TWICE
      TWICE 4
DOMAIN ERROR
TWICE[1] R←N÷0
|            ^
      ⎕FX 'R←TWICE N' ':If 1' ':If 1' 'R←N' ':EndIf' ':EndIf'
SI DAMAGE
TWICE
      )SI
TWICE[¯1] *
      →⎕LC
      )SI
      ⍝ a pendent function cannot be replaced; the suspended one above it can
      ⎕FX 'R←OUTER N' 'R←1+TWICE N'
OUTER
      ⎕FX 'R←TWICE N' 'R←N÷0' 'R←R×2'
TWICE
      OUTER 4
DOMAIN ERROR
TWICE[1] R←N÷0
|            ^
      ⎕FX 'R←OUTER N' 'R←2+TWICE N'
1
      ⎕FX 'R←TWICE N' 'R←N' 'R←R×2'
TWICE
      →⎕LC
9
      )SI
      

CLEAR WS
      ⍝ Searches that sort the searched numbers, taken under a ⎕CT too large for
      ⍝ the float tables' buckets, and between nested and simple arguments, each
      ⍝ against the straight search of one sought element at a time
      ∇R←UNIQ X;I;J;F
[1] R←0⍴X
[2] :For I :In ⍳⍴X
[3] F←1
[4] :For J :In ⍳I-1
[5] F←F∧2=⍴∪X[J,I]
[6] :EndFor
[7] :If F
[8] R←R,X[I]
[9] :EndIf
[10] :EndFor
[11] ∇
      ∇R←X SAME Y
[1] R←((X⍳Y)≡(⊂X)⍳¨⊂¨Y),((Y∊X)≡(⊂¨Y)∊¨⊂X),((Y~X)≡(~(⊂¨Y)∊¨⊂X)/Y),(Y∩X)≡((⊂¨Y)∊¨⊂X)/Y
[2] ∇
      ⍝ ⎕CT 0.5: the bounds of equality to Y are Y÷2 and Y×2, exact doubles
      ⎕CT←0.5
      Y←(40⍴1 ¯1)×(⍳40)÷7
      X←(Y×2),(Y×0.5),(Y×0.5×1-2*¯52),(Y×2×1+2*¯51),0,(⌽Y×3),Y×2.5
      X←X[(⍴X)?⍴X]
      X SAME Y
1 1 1 1
      Y SAME X
1 1 1 1
      (∪X)≡UNIQ X
1
      (∪Y,X)≡UNIQ Y,X
1
      ⍝ integers beside floats, zero, and integers beyond the doubles' exact ones
      I←⌊X×7
      (I SAME Y),(Y SAME I),(I SAME X)
1 1 1 1 1 1 1 1 1 1 1 1
      B←9007199254740992+(⍳40)-20
      (B SAME B+0.5),(B SAME B×1+2*¯53),((B+0.5) SAME B)
1 1 1 1 1 1 1 1 1 1 1 1
      ⍝ a tolerance other than a power of two, and one just below 1
      ⎕CT←0.2
      (X SAME Y),(Y SAME X),((∪X)≡UNIQ X),(I SAME Y×1.25)
1 1 1 1 1 1 1 1 1 1 1 1 1
      ⎕CT←1-2*¯40
      (X SAME Y),(Y SAME X),((∪X)≡UNIQ X),(I SAME X×1E15)
1 1 1 1 1 1 1 1 1 1 1 1 1
      ⍝ subnormals
      ⎕CT←0.5
      T←(2*¯1074)×⍳40
      (T SAME T×0.5),((T×2) SAME T),((∪T,T×0.5)≡UNIQ T,T×0.5)
1 1 1 1 1 1 1 1 1
      ⍝ origin 0
      ⎕IO←0
      (X⍳Y)≡(⊂X)⍳¨Y
1
      ⎕IO←1
      ⍝ nested against simple: scalars of every kind among items that never match
      ⎕CT←1E¯14
      N←(⊂1 2),(⊂'ab'),Y,(⍳10),'xyz',(⊂⊂3),I[⍳20],1E¯14×⍳5
      N←N[(⍴N)?⍴N]
      S←(Y×1+1E¯15),(⍳12),'yzq',X,B
      (N SAME S),(S SAME N),(N SAME 'abcxyzqrs'),('abcxyzqrs' SAME N)
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      (N SAME 1+1E¯15×⍳40),((1+1E¯15×⍳40) SAME N)
1 1 1 1 1 1 1 1
      ⎕CT←0
      (N SAME S),(S SAME N)
1 1 1 1 1 1 1 1
      ⎕CT←0.5
      (N SAME S),(S SAME N)
1 1 1 1 1 1 1 1
      ⎕IO←0
      (N⍳S)≡(⊂N)⍳¨S
1
      (S⍳N)≡(⊂S)⍳¨⊂¨N
1
      ⎕IO←1
      ⍝ one item, and no item of the other kind
      ((,⊂1 2)⍳1 2 3),((⍳3)⍳⊂1 2),(N⍳,5)≡(⊂N)⍳¨,5
2 2 2 4 1
      (N SAME ⍳100),((⍳100) SAME N)
1 1 1 1 1 1 1 1
      ⍝ references: the same object is the same reference
      ∇Plain {
{Plain}:
      V←0
{Plain}:
      }
      R←⎕NEW¨40⍴⊂'Plain'
      Q←R[?100⍴40]
      (R SAME Q),(Q SAME R),(Q SAME Q)
1 1 1 1 1 1 1 1 1 1 1 1
      (∪Q)≡UNIQ Q
1
      M←(⊂1 2),R[⍳10],'ab',⍳5
      (M SAME Q),(Q SAME M)
1 1 1 1 1 1 1 1
      ⍝ nested against nested where no item table serves, under a ⎕CT too large
      ⍝ for buckets: simple scalar items through the table, the rest straight
      ⎕CT←0.5
      N←(⊂1 2),(⊂'ab'),Y,(⍳10),'xyz',(⊂⊂3),I[⍳20],(⊂1.5 2),(⊂0.75 1),R[⍳5]
      M←N,(⊂1 2.5),(⊂3 4),(Y×1.25),(Y×3),⊂'xy'
      M←M[(⍴M)?⍴M]
      (M SAME N),(M SAME M),(M SAME ⌽M)
1 1 1 1 1 1 1 1 1 1 1 1
      ((∪M)≡UNIQ M),(∪N,M)≡UNIQ N,M
1 1
      ⎕CT←1E¯14
      

CLEAR WS
      ⍝ Lines are listed from their tokens: a blank between names and
      ⍝ constants, none beside a primitive, " ⋄ " between statements.
      ∇Z←LIST X;I
[1] Z  ←  X  +  1⋄Z←Z × 2
[2] :if  X>0
[3] Z←'it''s' ⋄ ⍝ note
[4] :While X
[5] X←X-1
[6] :EndWhile
[7] :Else ⋄ Z←⍬
[8] :EndIf
[9] ⍝ done
[10] L1:→L1  ⍝ never
[11] [⎕]
|      ∇Z←LIST X;I
[1]   Z←X+1 ⋄ Z←Z×2
[2]   :If X>0
[3]   Z←'it''s' ⍝ note
[4]   :While X
[5]   X←X-1
[6]   :EndWhile
[7]   :Else ⋄ Z←⍬
[8]   :EndIf
[9]  ⍝ done
[10]  L1:→L1  ⍝ never
|      ∇
[11] ∇
      ⍝ Once fixed, each level of a control structure indents two blanks.
      ∇LIST[3⎕]
[3]     Z←'it''s' ⍝ note
[3] [5⎕]
[5]       X←X-1
[5] [7⎕]
[7]   :Else ⋄ Z←⍬
[7] [9⎕]
[9]  ⍝ done
[9] ∇
      ∇G
[1] :If 1 ⋄ A ⋄ :EndIf
[2] B
[3] ∇
      ∇G[2⎕]∇
[2]   B
      ⍝ An error report lists the failing line the same way, the caret
      ⍝ under the token that failed.
      ∇H
[1] :If 1
[2] X  ←  1 ÷ 0
[3] :EndIf
[4] ∇
      H
DOMAIN ERROR
H[2]   X←1÷0
|          ^
      

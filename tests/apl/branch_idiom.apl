CLEAR WS
      ⍝ →L×⍳C with C a count of one goes to L; with C 0 it goes on
      ∇R←COUNT N;I
[1] R←I←0
[2] TOP:I←I+1
[3] R←R+I
[4] →TOP×⍳I<N
[5] R←R,I
[6] ∇
      COUNT 5
15 5
      COUNT 0
1 1
      COUNT 1
1 1
      ⍝ In origin 0, L×⍳1 is 0: the first branch leaves the function
      ⎕IO←0
      COUNT 5
1
      ⎕IO←1
      ⍝ Counts of one element in other forms: a vector, a Boolean, a name, a float, 2
      ∇R←FORMS C;I;ONE
[1] R←⍬ ⋄ I←0 ⋄ ONE←1
[2] TOP:R←R,I ⋄ I←I+1
[3] →(I≥3)⍴0
[4] →(C=1)⍴L1 ⋄ →(C=2)⍴L2 ⋄ →(C=3)⍴L3 ⋄ →(C=4)⍴L4 ⋄ →(C=5)⍴L5 ⋄ →(C=6)⍴L6
[5] L1:→TOP×⍳,1
[6] L2:→TOP×⍳1=1
[7] L3:→TOP×⍳ONE
[8] L4:→TOP×⍳0.5+0.5
[9] L5:→TOP×⍳2
[10] L6:→TOP×⍳1 1⍴1
[11] R←R,99
[12] ∇
      FORMS 1
0 1 2
      FORMS 2
0 1 2
      FORMS 3
0 1 2
      FORMS 4
0 1 2
      FORMS 5
0 1 2
      FORMS 6
0 1 2
      ⎕IO←0
      FORMS 1
0
      FORMS 5
0
      ⎕IO←1
      ⍝ The target's name: a variable holding an integer, a Boolean, a vector, a float, no value, a function
      ∇R←TARGET T;L;I
[1] R←I←0
[2] →(T=1)⍴V1 ⋄ →(T=2)⍴V2 ⋄ →(T=3)⍴V3 ⋄ →(T=4)⍴V4 ⋄ →(T=5)⍴V5 ⋄ →V6
[3] V1:L←7 ⋄ →L×⍳1
[4] V2:L←0=1 ⋄ →L×⍳1
[5] V3:L←,7 ⋄ →L×⍳1
[6] V4:L←7.0 ⋄ →L×⍳1
[7] R←'seven' ⋄ →0
[8] V5:→L×⍳1
[9] V6:→F×⍳1
[10] ∇
      TARGET 1
seven
      TARGET 2
0
      TARGET 3
seven
      TARGET 4
seven
      TARGET 5
VALUE ERROR
TARGET[8] V5:→L×⍳1
|              ^
      →
      TARGET 6
VALUE ERROR
TARGET[9] V6:→F×⍳1
|              ^
      →
      ∇R←F
[1] R←7
[2] ∇
      TARGET 6
seven
      ∇R←BOOL;L
[1] G←G+1 ⋄ →(G>2)⍴4
[2] L←1=1
[3] →L×⍳1
[4] R←G
[5] ∇
      G←0
      BOOL
3
      ⍝ A target 0, past the end or negative leaves the function
      ∇R←LEAVE T;L
[1] R←'left' ⋄ L←T
[2] →L×⍳1
[3] R←'stayed'
[4] ∇
      LEAVE 0
left
      LEAVE 99
left
      LEAVE ¯3
left
      LEAVE 3
stayed
      ⍝ A label shadowed by a local of the same name
      ∇R←SHADOW;TOP
[1] R←0
[2] TOP:R←R+1
[3] →TOP×⍳R<3
[4] ∇
      SHADOW
3
      ⍝ The branch to its own line restarts the line; an error after it shows its caret
      ∇R←AGAIN;I
[1] I←0 ⋄ R←⍬
[2] TOP:I←I+1 ⋄ R←R,1÷3-I ⋄ →TOP×⍳1
[3] ∇
      AGAIN
DOMAIN ERROR
AGAIN[2] TOP:I←I+1 ⋄ R←R,1÷3-I ⋄ →TOP×⍳1
|                          ^
      ⎕LC
2
      I
3
      →
      ⍝ Statements like the idiom that are not it
      ∇R←NEAR;L;M;I
[1] R←⍬ ⋄ L←4 ⋄ M←5 ⋄ I←0
[2] R←R,L×⍳1
[3] →(L×⍳1) ⋄ R←R,99
[4] R←R,4 ⋄ →1×M×⍳1
[5] R←R,5 ⋄ →L×⍳I ⋄ R←R,7
[6] R←R,6
[7] ∇
      NEAR
4 4 5 7 6
      ⍝ A count that is no count is an error at the ⍳
      ∇R←WRONG C
[1] R←0
[2] →R×⍳C
[3] ∇
      WRONG ¯1
DOMAIN ERROR
WRONG[2] →R×⍳C
|            ^
      →
      WRONG 'a'
DOMAIN ERROR
WRONG[2] →R×⍳C
|            ^
      →
      WRONG 1.5
DOMAIN ERROR
WRONG[2] →R×⍳C
|            ^
      →
      ⍝ Executed, and typed at a suspension
      ∇R←TEXT;I
[1] R←I←0
[2] TOP:I←I+1 ⋄ R←R+I
[3] ⍎'→TOP×⍳I<4'
[4] ∇
      TEXT

10
      ∇R←HALT;I
[1] R←I←0
[2] TOP:I←I+1
[3] R←R+I÷I-2
[4] →TOP×⍳I<4
[5] ∇
      HALT
DOMAIN ERROR
HALT[3] R←R+I÷I-2
|             ^
      I←3
      →3×⍳1
4
      

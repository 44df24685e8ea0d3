CLEAR WS
      ⍝ An empty target goes on with the next statement
      →⍬ ⋄ 'next'
next
      →'' ⋄ 'next'
next
      ⍝ A target must be a single whole number
      →1.5
DOMAIN ERROR
|      →1.5
      →'A'
DOMAIN ERROR
|      →'A'
      1 →2
SYNTAX ERROR
|      1→2
      ⍝ With no function to go to, a branch ends the line
      →5 ⋄ 'never'
      → ⋄ 'never'
      ⍝ In a function a branch goes to a line; 0 and a line past the end return
      ∇F N
[1] 'uno'
[2] →N
[3] 'tres'
[4] 'quatro'
[5] ∇
      F 3
uno
tres
quatro
      F 4
uno
quatro
      F 0
uno
      F 9
uno
      F ⍬
uno
tres
quatro
      F 3.0
uno
tres
quatro
      ⍝ A label is the number of its line
      ∇K
[1] →OVER
[2] 'skipped'
[3] OVER: 'over'
[4] ∇
      K
over
      ⍝ A branch at immediate level resumes a suspended function at that line
      ∇G
[1] 'uno'
[2] 'z'+1
[3] 'tres'
[4] ∇
      G
uno
DOMAIN ERROR
G[2] 'z'+1
|        ^
      →3
tres
      ⍝ A branch alone leaves the suspended function
      G
uno
DOMAIN ERROR
G[2] 'z'+1
|        ^
      →
      →2
      ⍝ :Return ends the function; :GoTo goes to a line
      ∇R←P
[1] R←'uno'
[2] :Return
[3] R←'dos'
[4] ∇
      P
uno
      ∇Q
[1] 'uno'
[2] :GoTo 3
[3] 'dos'
[4] 'tres'
[5] ∇
      Q
uno
dos
tres
      

CLEAR WS
      ⍝ A branch on a constant and a pair of a name and a constant, →C1 f N g C2, taken whole: the functions and types the pairs take, targets past the end and below 1, the running line, arguments and results that go the general way, traces and stops, and where WS FULL falls
      ∇R←STEP N
[1] R←0
[2] →3+N>0
[3] R←R,3 ⋄ →0
[4] R←R,4
[5] ∇
      STEP¨1 0 ¯1
0 4  0 3  0 3
      ∇R←STEPS N
[1] R←''
[2] →4-N≤0 ⋄ R←R,'a'
[3] R←R,'b'
[4] →5⌈N×2 ⋄ R←R,'c'
[5] R←R,'d'
[6] →8⌊N+7 ⋄ R←R,'e'
[7] R←R,'f'
[8] →9×N=1 ⋄ R←R,'g'
[9] R←R,'h'
[10] ∇
      STEPS 1
dh
      STEPS 0
bdf
      STEPS 5

      STEPS ¯7
bd
      ⍝ Boolean constants and Boolean names
      ∇R←BOOL B
[1] R←0
[2] →3+B∧1
[3] R←3 ⋄ →0
[4] R←4
[5] ∇
      BOOL¨0 1
3 4
      ⍝ A branch to the running line runs it again
      ∇R←AGAIN N
[1] R←0
[2] R←R+1 ⋄ →2×R<N
[3] R←R,'x'
[4] ∇
      AGAIN 4
4
      AGAIN 0
1
      ⍝ Arguments the pairs do not take: the general way gives the same branch, or the error with its caret
      STEP 0.5
0 4
      STEP ,1
0 4
      STEP 1 2
0 4
      STEP 'a'
DOMAIN ERROR
STEP[2] →3+N>0
|            ^
      →
      STEP 9223372036854775807
0 4
      STEPS 4611686018427387904
DOMAIN ERROR
STEPS[4] →5⌈N×2 ⋄ R←R,'c'
      →
      ∇R←UNSET;N
[1] →3+N>0
[2] ∇
      UNSET
VALUE ERROR
UNSET[1] →3+N>0
|            ^
      →
      ⍝ Statements a byte away from the shape go the general way: C1 or C2 of two elements, C1 in parentheses, a float C2
      ∇R←NEAR N
[1] R←''
[2] →3 9+N>0
[3] R←R,'a' ⋄ →5
[4] R←R,'b'
[5] →6+N>0 1
[6] R←R,'c' ⋄ →8
[7] R←R,'d'
[8] →(9+N>0)
[9] R←R,'e' ⋄ →11
[10] R←R,'f'
[11] →12+N≥0.5
[12] R←R,'g' ⋄ →0
[13] R←R,'h'
[14] ∇
      NEAR¨1 0
bdfh aceg
      ⍝ Traced and stopped lines
      2 ⎕TRACE 'STEP'
2
      STEP 1
STEP[2] →4
0 4
      0 ⎕TRACE 'STEP'

      2 ⎕STOP 'STEP'
2
      STEP 0
STEP[2]
      →⎕LC
0 3
      0 ⎕STOP 'STEP'

      ⍝ In nearly full workspaces WS FULL falls where the general evaluation puts it
      ⎕FX 'R←FILL K;W' 'W←(⎕WA-K)⍴'' ''' 'R←STEPS 1'
FILL
      FILL 8616
WS FULL
      )RESET
      FILL 8624
WS FULL
STEPS[2] →4-N≤0 ⋄ R←R,'a'
|              ^
      )RESET
      FILL 8672
WS FULL
STEPS[2] →4-N≤0 ⋄ R←R,'a'
|            ^
      )RESET
      FILL 8680
WS FULL
STEPS[2] →4-N≤0 ⋄ R←R,'a'
|             ^
      )RESET
      FILL 8768
WS FULL
STEPS[2] →4-N≤0 ⋄ R←R,'a'
|           ^
      )RESET
      FILL 8792
WS FULL
STEPS[2] →4-N≤0 ⋄ R←R,'a'
|           ^
      )RESET
      FILL 8800
WS FULL
STEPS[6] →8⌊N+7 ⋄ R←R,'e'
|           ^
      )RESET
      FILL 8808
dh
      

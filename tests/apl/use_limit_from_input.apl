CLEAR WS
      )CLEAR 64M
WS Size = 64.0MB
CLEAR WS
      WORK←'precious' (⍳100)
      ⍝ R of an operator's header reaches its use limit as the operator is
      ⍝ called from evaluated input: the call is suspended, the input level kept
      ⎕FX 'R←(FN SUS GN) N' 'R←0' ':For I :In (1 2)(3 4) ⋄ Q←⍎''I'' ⋄ :Continue ⋄ :EndFor' 'L9:'
SUS
      ∇R←LOOP N
[1] R←LOOP N-1
[2] ∇
      LOOP 3.5
SYSTEM LIMIT
      C←⎕ ⋄ 1
⎕:
      ⍴SUS 1E18⍴1 0
SYSTEM LIMIT
      ⍴WORK
2
      ⎕FX 'R←(FN G) N'
1
      )SIC
      ⍴WORK
2
      

CLEAR WS
      ⍝ An error-trap line that fails with the error it took before it gets
      ⍝ past its first statement would fail so for ever: it is not taken
      ⍝ again, and the error suspends the function as an untrapped one.
      ⎕FX 'R←STUCK A' '⎕ERX 3' 'R←÷A' 'R←÷A'
STUCK
      STUCK 0
0
DOMAIN ERROR
STUCK[3] R←÷A
|           ^
      )SI
STUCK[3] *
      ⎕ET
5 4
      →⎕LC
DOMAIN ERROR
STUCK[3] R←÷A
|           ^
      )SI
STUCK[3] *
      )SIC
      ⍝ A line that fails with another error first is taken once more.
      ⎕FX 'R←OTHER A' 'Q←⎕ERX 3' 'R←÷A' 'R←A[5]'
OTHER
      OTHER 0
RANK ERROR
OTHER[3] R←A[5]
|           ^
      ⎕ET
5 2
      )SIC
      ⍝ A trap line that gets further on each pass is taken as often as it
      ⍝ fails: here it runs three times.
      ⎕FX 'R←RETRY A;N' 'N←0 ⋄ Q←⎕ERX 3' 'R←÷A' 'N←N+1 ⋄ R←÷N>2' 'R←R,N'
RETRY
      RETRY 0
1 3
      )SI
      

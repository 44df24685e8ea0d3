CLEAR WS
      ⍝ An error-trap line whose first statement calls a function that fails
      ⍝ with the error the trap took makes no progress of its own, however
      ⍝ many statements the function runs: it is not taken again, and the
      ⍝ error suspends the function at the trap line.
      ⎕FX 'R←FAILS A' 'R←A' 'R←÷A'
FAILS
      ⎕FX 'R←CALLER A' 'Q←⎕ERX 3' 'R←÷A' 'R←FAILS A'
CALLER
      CALLER 0
DOMAIN ERROR
CALLER[3] R←FAILS A
|            ^
      )SI
CALLER[3] *
      )SIC
      ⍝ A second statement reached is progress: the trap is taken as often
      ⍝ as the line fails there, here until a count reaches 3.
      ⎕FX 'R←COUNTS' 'R←÷N≥3'
COUNTS
      ⎕FX 'R←RETRIES A' 'Q←⎕ERX 3' 'R←÷A' 'N←N+1 ⋄ R←COUNTS'
RETRIES
      N←0
      RETRIES 0
1
      N
3
      )SI
      

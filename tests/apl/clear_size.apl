CLEAR WS
      ⍝ CLEAR n: a new workspace of n bytes, or of n k, m or g
      )CLEAR 2M
WS Size = 2.0MB
CLEAR WS
      )CLEAR 2621440
WS Size = 2.5MB
CLEAR WS
      )CLEAR 200M
WS Size = 200MB
CLEAR WS
      ⍝ Never less than 200 KB
      )CLEAR 100K
WS Size = 200KB
CLEAR WS
      )CLEAR 1
WS Size = 200KB
CLEAR WS
      ⍝ The suffix may follow one blank, in either case, and ends the command
      )CLEAR 300 k
WS Size = 300KB
CLEAR WS
      )CLEAR 1 M and the rest
WS Size = 1.0MB
CLEAR WS
      ⍝ Anything else is not a size
      )CLEAR 200 X
INCORRECT COMMAND
      )CLEAR 200  K
INCORRECT COMMAND
      )CLEAR 2T
INCORRECT COMMAND
      )CLEAR K
INCORRECT COMMAND
      )CLEAR 99999999999G
INCORRECT COMMAND
      

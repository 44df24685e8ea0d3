CLEAR WS
      ⍝ SYMBOLS n sizes the symbol table in groups of 27 entries
      )SYMBOLS 1000
WAS 1026
      )SYMBOLS 28
WAS 1026
      )SYMBOLS 2000
WAS 54
      )SYMBOLS 0
INCORRECT COMMAND
      )SYMBOLS 32023
INCORRECT COMMAND
      )SYMBOLS 2 3
INCORRECT COMMAND
      ⍝ A clear workspace has 1026 entries again
      )CLEAR
CLEAR WS
      )SYMBOLS 1026
WAS 1026
      ⍝ Not while a name exists
      A←1
      )SYMBOLS 100
INCORRECT COMMAND
      

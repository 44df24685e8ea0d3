CLEAR WS
      ⍝ A command is known by its first four letters
      )CLE
INCORRECT COMMAND
      )SYM
INCORRECT COMMAND
      )NOTHING
INCORRECT COMMAND
      ⍝ The command word ends at a blank
      )CLEAR,2
INCORRECT COMMAND
      )1CLEAR
INCORRECT COMMAND
      ⍝ A form the command does not have
      )DROP
INCORRECT COMMAND
      )OFF NOW
INCORRECT COMMAND
      )TIME 3
INCORRECT COMMAND
      )ORIGIN 1 2
INCORRECT COMMAND
      )ORIGIN X
INCORRECT COMMAND
      )TABS 0
INCORRECT COMMAND
      )TABS 8 0
INCORRECT COMMAND
      )LOAD 3 C:\ws\x
INCORRECT COMMAND
      )LOAD 'unfinished
INCORRECT COMMAND
      )LOAD ''
INCORRECT COMMAND
      )LOAD ws name
INCORRECT COMMAND
      )LOAD ws :key+1
INCORRECT COMMAND
      )LIB 3 X Y
INCORRECT COMMAND
      )COPY ws (grp
INCORRECT COMMAND
      )COPY ws ⎕IO
INCORRECT COMMAND
      )EDIT 1
INCORRECT COMMAND
      )GRP A B
INCORRECT COMMAND
      )ERASE 3
INCORRECT COMMAND
      ⍝ A parenthesis alone asks for the next line
      )
      )   
      

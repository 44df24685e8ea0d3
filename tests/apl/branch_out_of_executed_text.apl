CLEAR WS
      ⍝ → alone leaves the levels of executed text, and the statements
      ⍝ that ran them give up their items: nothing is left for the next
      ⍝ compaction to trip over.  SQUEEZE frees the block at the heap's
      ⍝ bottom and fills the workspace, so that every block above it moves
      ⍝ while its frame stands where the statements' items stood.
      LOW←500⍴'l'
      WORK←'precious' (⍳100)
      ⎕FX 'SQUEEZE;Z;Y' 'LOW←⍬' 'Z←(⌊⎕WA-8500)⍴'' ''' 'Y←⎕EX ''Z''' 'LOW←500⍴''l'''
SQUEEZE
      ⎕FX 'R←H' 'R←X'
H
      ⎕FX 'R←G' 'R←⍎''H'''
G
      ⍝ At the immediate level: H suspended, then again inside ⍎
      1+H
VALUE ERROR
H[1] R←X
|       ^
      ⍎'H'
VALUE ERROR
H[1] R←X
|       ^
      →
      X←5
      →1
6
      SQUEEZE
      ⍝ A function that executes the text, itself in text run by text
      ⎕EX 'X'
1
      1+H
VALUE ERROR
H[1] R←X
|       ^
      ⍎'⍎''1+G'''
VALUE ERROR
H[1] R←X
|       ^
      →
      X←6
      →1
7
      SQUEEZE
      ⍴⎕LC
0
      WORK≡'precious' (⍳100)
1
      

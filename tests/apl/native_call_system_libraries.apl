CLEAR WS
      ⍝ a plain library name that no configured folder holds is sought in the system's folders
      'Cos' ⎕NA '↓D8 libm.so.6|cos D8'
      Cos 0
1
      'Pow' ⎕NA '↓D8 libm.so.6|pow D8 D8'
      Pow 2 10
1024
      'Abs' ⎕NA '↓I4 libc.so.6|abs I4'
      Abs ¯7
7
      ⍝ the configured folders come first
      ⎕NA '↓I4 kovanative|Answer'
      Answer
42
      ⍝ a name with a folder part is not sought at all; a missing library is not found
      'Here' ⎕NA '↓D8 ./libm.so.6|cos D8'
      Here 0
LOGICAL UNIT NOT FOUND
|      Here 0
|      ^
      'Nolib' ⎕NA '↓D8 libnosuchlibrary.so.1|cos D8'
      Nolib 0
LOGICAL UNIT NOT FOUND
|      Nolib 0
|      ^
      

CLEAR WS
      ⍝ Execute runs a text as a line and gives its value
      ⍎'2+3'
5
      ⍎'A←4 ⋄ A×2'
8
      ⍎'⍎''2×3'''
6
      ⍝ An empty text gives an empty vector; a text that is not characters is its own value
      ⍎''

      ⍎5
5
      ⍝ An assignment's value is not shown
      ⍎'B←3'
      B
3
      ⍝ Errors in the text are marked with the execute symbol
      ⍎'1÷0'
⍎ DOMAIN ERROR
|      1÷0
|       ^
      ⍎'+'
⍎ SYNTAX ERROR
|      +
      ⍎2 2⍴'ab'
RANK ERROR
|      ⍎2 2⍴'ab'
|      ^
      ⍝ Inside a function, an error in the text suspends the function
      ∇R←EVAL T
[1] R←⍎T
[2] ∇
      EVAL '10×2'
20
      EVAL '1÷0'
⍎ DOMAIN ERROR
|      1÷0
|       ^
      →
      ⍝ Execute-controlled: return code, event type, and the value or the report
      (C E V)←⎕EC '2+3'
      C E V
1  0 0  5
      (C E V)←⎕EC 'A←3'
      C E V
2  0 0  3
      (C E V)←⎕EC '1÷0'
      C E
0  5 4
      V
DOMAIN ERROR
|      1÷0
|       ^

      (C E V)←⎕EC ''
      C E (⍴V)
3  0 0  0 0
      ∇R←A PLUS B
[1] R←A+B
[2] ∇
      (C E V)←⎕EC '1 2 PLUS 1 2 3'
      C E
0  5 3
      ⎕EC 5
DOMAIN ERROR
|      ⎕EC 5
|      ^
      ⍝ Execute-alternate runs the left text when the right one fails
      '0' ⎕EA '1÷0'
0
      '0' ⎕EA '2+3'
5
      '99' ⎕EA '1 2 PLUS 1 2 3'
99
      'X←7' ⎕EA '1÷0'
      X
7
      ⍝ Evaluated input asks for an expression and asks again after an error
      Y←⎕
⎕:
      1÷0
DOMAIN ERROR
|      1÷0
|       ^
⎕:
      2+3
      Y
5
      ∇R←ASK
[1] R←10×⎕
[2] ∇
      1+ASK
⎕:
      4
41
      

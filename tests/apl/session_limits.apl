CLEAR WS
      ⍝ An empty array's last axis sizes nothing: any length displays at once
      0 2147483648⍴⊂1 2

      0∊⍴⍕0 2147483648⍴⊂1 2
1
      2 0 9223372036854775807⍴⊂'ab'

      ⍝ A number exactly half-way at the ⎕PP digit keeps that digit
      ⎕PP←3
      123.5 ¯123.5 0.125 123.4
123 ¯123 0.125 123
      ⍕123.5
123
      ⎕PP←10
      ⍝ No number of a nested display is split at the print width
      ⎕PW←42
      (⍳3)(1.23456789 2.3456789 3.456789 4.56789 5.6789)(7 8)
1 2 3  1.23456789 2.3456789 3.456789
|      4.56789 5.6789  7 8
      2 2⍴(1.23456789 2.3456789)(3.456789 4.56789 5.6789) 123456.789 (⊂1.5 2.5 3.5 4.5 5.5 6.5)
1.23456789 2.3456789  3.456789 4.56789
|      5.6789
|          123456.789  1.5 2.5 3.5 4.5 5.5
|      6.5
      ⎕PW←80
      ⍝ A workspace size beyond the machine's memory, or one that overflows, is refused
      A←42
      )CLEAR 100000000000000
INCORRECT COMMAND
      )CLEAR 99999999999999999999
INCORRECT COMMAND
      )CLEAR 9000000000000G
INCORRECT COMMAND
      A
42
      

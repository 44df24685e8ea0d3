CLEAR WS
      'Add' ⎕NA '↓I4 kovanative|AddPair I4 I4'
      Add 2 3
5
      ⎕CR 'Add'
Add
⍝↓I4 kovanative|AddPair I4 I4
      ⎕NC 'Add'
3
      ⎕NA '↓kovanative|Fill >I4[3]'
      Fill 0
1 2 3
      ⎕NA '↓I4 kovanative|Split I4 >I4[2] >D8[1]'
      Split 7
70  3 1  3.5
      ⍴Split 7
3
      ⎕NA '↓U1 kovanative|EchoByte U1'
      EchoByte 300
44
      EchoByte 2.5
DOMAIN ERROR
|      EchoByte 2.5
|      ^
      EchoByte 'a'
DOMAIN ERROR
|      EchoByte 'a'
|      ^
      ⎕NA '↓I1 kovanative|EchoSigned I1'
      EchoSigned 200
¯56
      ⎕NA '↓U4 kovanative|EchoUnsigned U4'
      EchoUnsigned ¯1
4294967295
      ⎕NA '↓I8 kovanative|Widths U1 I1 U2 I2 U4 I8'
      Widths 255 ¯1 65535 ¯2 4294967295 1000000000000
1004295033082
      ⎕NA '↓D8 kovanative|Scale D8 F4'
      Scale 1.5 2
3
      ⎕NA '↓F4 kovanative|Half F4'
      Half 3
1.5
      ⎕NA '↓I8 kovanative|SumInts <I2[4] I4'
      SumInts (1 2 3 70000) 4
4470
      ⎕NA '↓D8 kovanative|SumDoubles <D8[3] I4'
      SumDoubles (1.5 2.5 3) 3
7
      ⎕NA '↓I4 kovanative|Length <C[*]'
      Length 'hello'
5
      ⎕NA '↓I4 kovanative|Length <C[8]'
      Length 'ABCDEFGHIJ'
7
      Length 'AB'
2
      ⎕NA '↓kovanative|Upper =C[8]'
      Upper 'abc'
ABC
      ⎕NA '↓>C[*] kovanative|Greeting'
      Greeting
Hello
      ⎕NA '↓>C[*] kovanative|Nothing'
      ⍴Nothing
0
      ⎕NA '↓C kovanative|Initial <C[*]'
      Initial 'xyz'
x
      ⎕NA '↓kovanative|Reverse =CU[4]'
      Reverse 'abc'
cba
      ⎕NA '↓I4 kovanative|WideLength <W[*]'
      WideLength '⍴⍳x'
3
      ⎕NA '↓kovanative|WideCopy <W[*] >W[8]'
      WideCopy '⍴⍳x' 0
⍴⍳x
      ⎕NA '↓kovanative|Prefixed >P[5]'
      Prefixed 0
abc
      ⎕NA '↓I4 kovanative|PrefixedLength <PU[8]'
      PrefixedLength 'abcdefghijk'
7
      ⎕NA '↓D8 kovanative|MixedSum <{I1 I4 D8[1]}'
      MixedSum ⊂7 70000 2.5
70009.5
      MixedSum ⊂(7)(70000)(,2.5)
70009.5
      MixedSum 7 70000 2.5
DOMAIN ERROR
|      MixedSum 7 70000 2.5
|      ^
      ⎕NA '↓D8 kovanative{a=1}|PackedSum <{I1 I4 D8[1]}'
      PackedSum ⊂7 70000 2.5
70009.5
      ⎕NA '↓kovanative|MixedMake >{I1 I4 D8}'
      MixedMake 0
7  70000  2.5
      ⎕NA '↓kovanative|StructBytes <{I1 I4 D8[1]} >U1[16] I4'
      StructBytes (1 2 1.5) 0 16
1 0 0 0 2 0 0 0 0 0 0 0 0 0 248 63
      ⎕NA '↓kovanative{a=2}|StructBytes <{I1 I4 D8[1]} >U1[16] I4'
      StructBytes (1 2 1.5) 0 16
1 0 2 0 0 0 0 0 0 0 0 0 248 63 0 0
      ⎕NA '↓kovanative{A=1}|StructBytes <{U1 I2 C[2] U1} >U1[8] I4'
      StructBytes (1 258 'xy' 9) 0 8
1 2 1 120 121 9 0 0
      ⎕NA '↓kovanative|Reset U4'
      Reset 1
      X←Reset 1
VALUE ERROR
|      X←Reset 1
|      ^
      ⎕NA '↓I4 kovanative|Answer'
      2+Answer
44
      ⎕NA '↓I8 kovanative|Sixteen I8 I8 I8 I8 I8 I8 I8 I8 D8 I8 I8 I8 I8 I8 I8 I8'
      Sixteen ⍳16
136
      ⎕NA '↓I8 kovanative|Sixteen I8 I8 I8 I8 I8 I8 I8 I8 D8 I8 I8 I8 I8 I8 I8 I8 I8'
      Sixteen ⍳17
SYSTEM LIMIT
|      Sixteen⍳17
|      ^
      ⎕NA '↓I4 kovanative|Missing'
      Missing
COMPONENT NOT IN FILE
|      Missing
|      ^
      ⎕NA '↓I4 nolibrary|Answer'
      Answer
LOGICAL UNIT NOT FOUND
|      Answer
|      ^
      ⎕NA '↓I4 ../lib/kovanative|Answer'
      Answer
LOGICAL UNIT NOT FOUND
|      Answer
|      ^
      ⎕NA '↓I4 kovanative|Bad [3]'
      Bad 1
NONCE ERROR
|      Bad 1
|      ^
      ⎕NA '↓I4 kovanative|Bad {I4}'
      Bad 1
NONCE ERROR
|      Bad 1
|      ^
      ⎕NA '↓I4 kovanative|Bad <{I4 <I4}'
      Bad 1
DEFN ERROR
|      Bad 1
|      ^
      ⎕NA '↓I4 kovanative|Bad <{I4 {I4}}'
      Bad 1
NONCE ERROR
|      Bad 1
|      ^
      ⎕NA '↓I4 kovanative|Bad <{I4'
      Bad 1
DEFN ERROR
|      Bad 1
|      ^
      ⎕NA '↓I4 kovanative|Bad P'
      Bad 1
NONCE ERROR
|      Bad 1
|      ^
      ⎕NA '↓I4 kovanative|Bad <D8'
      Bad 1
NONCE ERROR
|      Bad 1
|      ^
      ⎕NA '↓I4 kovanative|Bad <I4[3'
      Bad 1
SYNTAX ERROR
|      Bad 1
|      ^
      ⎕NA '↓I4 kovanative|Bad >I4[*]'
      Bad 1
DEFN ERROR
|      Bad 1
|      ^
      ⎕NA '↓I4 kovanative|Bad Q7'
      Bad 1
DEFN ERROR
|      Bad 1
|      ^
      ⎕NA '↓I4 kovanative{a=3}|Bad'
      Bad
DEFN ERROR
|      Bad
|      ^
      ⎕NA '↓I4 kovanative'
DOMAIN ERROR
|      ⎕NA '↓I4 kovanative'
|      ^
      Bad
DEFN ERROR
|      Bad
|      ^
      ⎕NA 'no bar here'
DOMAIN ERROR
|      ⎕NA 'no bar here'
|      ^
      ⎕NA '   '
DOMAIN ERROR
|      ⎕NA '   '
|      ^
      ⎕NA 1 2
DOMAIN ERROR
|      ⎕NA 1 2
|      ^
      ⎕NA 2 3⍴'abcdef'
RANK ERROR
|      ⎕NA 2 3⍴'abcdef'
|      ^
      'Add' ⎕NA 600⍴'x'
DOMAIN ERROR
|      'Add' ⎕NA 600⍴'x'
|            ^
      Add 2 3
5
      )OFF

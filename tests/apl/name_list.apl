CLEAR WS
      ⍝ ⎕NL lists the names of the classes asked for, one per row, sorted
      ZZ←1
      A1←2
      BETA←3
      ⎕NL 2
A1
BETA
ZZ
      ⍴⎕NL 2
3 4
      ∇R←FOO X
[1] R←X
[2] ∇
      ∇BAR
[1] ∇
      ⎕NL 3
BAR
FOO
      ⎕NL 2 3
A1
BAR
BETA
FOO
ZZ
      ⍝ rows sort by character code: capitals, ∆, then the second alphabet, then ⍙
      abc←4
      BETAVERSION2←7
      ∆D←5
      ⍙Q←6
      ⎕NL 2
A1
BETA
BETAVERSION2
ZZ
∆D
abc
⍙Q
      ⍝ the dyadic form keeps the names that begin with one of the letters
      'AB' ⎕NL 2
A1
BETA
BETAVERSION2
      'Z∆' ⎕NL 2 3
ZZ
∆D
      ⍴'' ⎕NL 2
0 0
      ⍝ only A to Z and ∆ may be asked for
      'a' ⎕NL 2
DOMAIN ERROR
|      'a' ⎕NL 2
|          ^
      '1' ⎕NL 2
DOMAIN ERROR
|      '1' ⎕NL 2
|          ^
      1 ⎕NL 2
DOMAIN ERROR
|      1 ⎕NL 2
|        ^
      (2 2⍴'AB') ⎕NL 2
RANK ERROR
|      (2 2⍴'AB')⎕NL 2
|                ^
      ⍝ classes are 1 to 5, 9 and 10
      ⎕NL 6
DOMAIN ERROR
|      ⎕NL 6
|      ^
      ⎕NL 0
DOMAIN ERROR
|      ⎕NL 0
|      ^
      ⎕NL 2.5
DOMAIN ERROR
|      ⎕NL 2.5
|      ^
      ⎕NL 'A'
DOMAIN ERROR
|      ⎕NL 'A'
|      ^
      ⎕NL 2 2⍴2
RANK ERROR
|      ⎕NL 2 2⍴2
|      ^
      ⍴⎕NL 10
0 0
      ⍴⎕NL 4
0 0
      ⍴⎕NL ⍳0
0 0
      ⍝ labels are class 1; locals are listed under their local class
      ∇R←LIST;LOCAL;∆X
[1] LOCAL←1
[2] L1:R←⎕NL 1 2
[3] ∇
      LIST
A1
BETA
BETAVERSION2
L1
LOCAL
ZZ
∆D
abc
⍙Q
      ⍝ system names never appear
      ⎕IO←1
      ⎕NL 2
A1
BETA
BETAVERSION2
ZZ
∆D
abc
⍙Q
      ⍝ Many names, made in an order unlike the sorted one, come out sorted
      ⎕FX 'MAKE N;I' ':For I :In ⌽⍳N' '⍎''N'',(⍕I),''←I''' ':EndFor'
MAKE
      MAKE 500
      L←'N' ⎕NL 2
      ⍴L
500 4
      L[1 2 3 4 497 498 499 500;]
N1
N10
N100
N101
N96
N97
N98
N99
      L≡L[⍋L;]
1
      

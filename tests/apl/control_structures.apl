CLEAR WS
      ⍝ :For assigns each item of a vector or scalar in turn
      :For I :In 1 2 3 ⋄ I ⋄ :EndFor
1
2
3
      :For C :In 'ab' ⋄ C ⋄ :End
a
b
      :For V :In (1 2)(3 4) ⋄ V ⋄ :EndFor
1 2
3 4
      :For I :In 7 ⋄ I ⋄ :EndFor
7
      ⍝ an empty vector skips the body; the variable keeps its last value
      :For I :In ⍬ ⋄ 'never' ⋄ :EndFor ⋄ I
7
      ⍝ statements before the structure run once
      S←0 ⋄ :For I :In 1 2 3 4 ⋄ S←S+I ⋄ :EndFor ⋄ S
10
      ⍝ :If, :ElseIf, :AndIf, :OrIf and :Else
      :If 1 ⋄ 'yes' ⋄ :Else ⋄ 'no' ⋄ :EndIf
yes
      :If 0 ⋄ 'yes' ⋄ :Else ⋄ 'no' ⋄ :EndIf
no
      :If 0 ⋄ 'yes' ⋄ :EndIf ⋄ 'after'
after
      X←2 ⋄ :If X=1 ⋄ 'one' ⋄ :ElseIf X=2 ⋄ 'two' ⋄ :Else ⋄ 'many' ⋄ :EndIf
two
      :If 1 ⋄ :AndIf 0 ⋄ 'both' ⋄ :Else ⋄ 'not both' ⋄ :EndIf
not both
      :If 0 ⋄ :OrIf 1 ⋄ 'either' ⋄ :EndIf
either
      ⍝ a condition after a taken branch is not evaluated
      :If 1 ⋄ 'first' ⋄ :ElseIf 'x' ⋄ 'second' ⋄ :EndIf
first
      :If 1 ⋄ :OrIf 'x' ⋄ 'or' ⋄ :EndIf
or
      ⍝ a condition must be a single 0 or 1
      :If 2 ⋄ :EndIf
DOMAIN ERROR
|      :If 2 ⋄ :EndIf
      :If 1 0 ⋄ :EndIf
LENGTH ERROR
|      :If 1 0 ⋄ :EndIf
      :If 'a' ⋄ :EndIf
DOMAIN ERROR
|      :If 'a' ⋄ :EndIf
      ⍝ :While and :Repeat
      X←0 ⋄ :While X<3 ⋄ X←X+1 ⋄ X ⋄ :EndWhile
1
2
3
      X←0 ⋄ :While 1 ⋄ X←X+1 ⋄ :Until X=4 ⋄ X
4
      :Repeat 3 ⋄ 'again' ⋄ :EndRepeat
again
again
again
      :Repeat 0 ⋄ 'never' ⋄ :EndRepeat ⋄ 'none'
none
      X←5 ⋄ :Repeat ⋄ X←X-1 ⋄ :Until X=2 ⋄ X
2
      :Repeat ¯1 ⋄ :EndRepeat
DOMAIN ERROR
|      :Repeat ¯1 ⋄ :EndRepeat
      ⍝ :Leave and :Continue
      :For I :In 1 2 3 ⋄ I ⋄ :Leave ⋄ :EndFor ⋄ 'left'
1
left
      S←0 ⋄ :For I :In 1 2 3 ⋄ :Continue ⋄ S←99 ⋄ :EndFor ⋄ S
0
      ⍝ :Select with :Case and :CaseList
      :Select 2 ⋄ :Case 1 ⋄ 'one' ⋄ :Case 2 ⋄ 'two' ⋄ :Else ⋄ 'other' ⋄ :EndSelect
two
      :Select 9 ⋄ :Case 1 ⋄ 'one' ⋄ :Else ⋄ 'other' ⋄ :EndSelect
other
      :Select 9 ⋄ :Case 1 ⋄ 'one' ⋄ :EndSelect ⋄ 'no case'
no case
      :Select 5 ⋄ :CaseList 1 5 7 ⋄ 'listed' ⋄ :EndSelect
listed
      :Select 'b' ⋄ :CaseList 'abc' ⋄ 'a letter' ⋄ :EndSelect
a letter
      :Select 1 ⋄ :Case 1.0 ⋄ 'tolerant' ⋄ :EndSelect
tolerant
      :Select 'a' ⋄ :Case 97 ⋄ 'number' ⋄ :Else ⋄ 'not a number' ⋄ :EndSelect
not a number
      ⍝ Arrays that are not simple scalars are compared by match
      :Select 'abc' ⋄ :Case 'ab' ⋄ 'ab' ⋄ :Case 'abc' ⋄ 'matched abc' ⋄ :EndSelect
matched abc
      :Select 1 2 ⋄ :Case 1 2.000000000000001 ⋄ 'tolerant vector' ⋄ :EndSelect
tolerant vector
      :Select ,5 ⋄ :Case 5 ⋄ 'scalar' ⋄ :Case ,5 ⋄ 'one-item vector' ⋄ :EndSelect
one-item vector
      :Select 'no' ⋄ :CaseList 'yes' 'no' ⋄ 'listed text' ⋄ :EndSelect
listed text
      :Select 2 ⋄ :CaseList 'a' 2 ⋄ 'listed number' ⋄ :EndSelect
listed number
      :Select (1 2)(3 4) ⋄ :Case (1 2)(3 4) ⋄ 'nested' ⋄ :EndSelect
nested
      :Select 1 2 ⋄ :CaseList 1 2 ⋄ 'wrong' ⋄ :Else ⋄ 'a vector is no item of a simple list' ⋄ :EndSelect
a vector is no item of a simple list
      :Select 'x' ⋄ :CaseList ⍬ ⋄ 'wrong' ⋄ :Else ⋄ 'empty list' ⋄ :EndSelect
empty list
      ⍝ :Try needs its clauses on lines of their own
      :Try ⋄ 'tried' ⋄ :EndTry
tried
      :Try ⋄ 1 ⋄ :CatchAll ⋄ 2 ⋄ :EndTry
1
Single-line :Try block is not legal
STRUCTURED CONTROL ERROR
|      :Try ⋄ 1 ⋄ :CatchAll ⋄ 2 ⋄ :EndTry
      ⍝ clauses out of place
      :EndIf
STRUCTURED CONTROL ERROR
|      :EndIf
      :Else
STRUCTURED CONTROL ERROR
|      :Else
      :ElseIf 1
STRUCTURED CONTROL ERROR
|      :ElseIf 1
      :Case 1
STRUCTURED CONTROL ERROR
|      :Case 1
      :Leave
STRUCTURED CONTROL ERROR
|      :Leave
      :For I :In 1 2 ⋄ I
1
      :EndFor
STRUCTURED CONTROL ERROR
|      :EndFor
      ⍝ :For needs a name before :In (SYNTAX ERROR) and an :In (STRUCTURED CONTROL ERROR)
      :For 3 :In ⍳2 ⋄ 1 ⋄ :EndFor
SYNTAX ERROR
|      :For 3 :In ⍳2 ⋄ 1 ⋄ :EndFor
      ⎕ET
2 3
      :For 'a' 'b' :In ⍳2 ⋄ 1 ⋄ :EndFor
SYNTAX ERROR
|      :For 'a' 'b' :In ⍳2 ⋄ 1 ⋄ :EndFor
      :For ⋄ 1 ⋄ :EndFor
STRUCTURED CONTROL ERROR
|      :For ⋄ 1 ⋄ :EndFor
      ⎕ET
2 10
      ⍝ :Return and :GoTo end an immediate line
      'before' ⋄ :Return ⋄ 'after'
before
      'before' ⋄ :GoTo 3 ⋄ 'after'
before
      ⍝ In a function, a clause is the next line of the same structure
      ∇R←SUM N
[1] R←0
[2] :For I :In N
[3] :If I>3
[4] :Leave
[5] :EndIf
[6] R←R+I
[7] :EndFor
[8] ∇
      SUM 1 2 3 4 5
6
      ∇R←KIND X
[1] :Select X
[2] :Case 0
[3] R←'zero'
[4] :CaseList 1 2 3
[5] R←'small'
[6] :Else
[7] R←'large'
[8] :EndSelect
[9] ∇
      KIND 0
zero
      KIND 2
small
      KIND 7
large
      ∇R←COUNT N
[1] R←0
[2] :While R<N
[3] R←R+1
[4] :EndWhile
[5] ∇
      COUNT 4
4
      ⍝ an error inside :Try continues at the first clause that takes it
      ∇R←SAFE X
[1] :Try
[2] R←X+1
[3] :CatchIf 0
[4] R←'not this'
[5] :CatchAll
[6] R←'trapped'
[7] :EndTry
[8] ∇
      SAFE 1
2
      SAFE 'z'
trapped
      ⍝ a :Try without its handling clauses cannot trap
      ∇T
[1] :Try
[2] 'z'+1
[3] ∇
      T
COULD NOT TRAP ERROR. MISMATCHED :TRY BLOCK?
DOMAIN ERROR
T[2]   'z'+1
|          ^
      →
      

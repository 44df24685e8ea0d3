CLEAR WS
      ⍝ empty nested arrays keep their prototypes in every store
      A←0⍴⊂'ab'
      B←0 3⍴⊂'ab'
      C←0⍴⊂⍬
      D←1↓⊂'ab'
      E←0⍴⊂0⍴⊂'a'
      ⍝ a ⎕XML result holds empty nested arrays too
      X←⎕XML '<a><b>x</b></a>'
      ∇R←CHECK
[1] R←(A≡0⍴⊂'ab'),(B≡0 3⍴⊂'ab'),(C≡0⍴⊂⍬),(D≡1↓⊂'ab'),(E≡0⍴⊂0⍴⊂'a')
[2] R←R,((↑0⍴A)≡'  '),((↑0⍴B)≡'  '),((↑0⍴C)≡⍬),((⍴↑0⍴E)≡,0),X≡⎕XML '<a><b>x</b></a>'
[3] ∇
      CHECK
1 1 1 1 1 1 1 1 1 1
      )SAVE ./EMPTY
~[-0-9/.:]+ [-0-9/.:]+
      )CLEAR
CLEAR WS
      )LOAD ./EMPTY
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      CHECK
1 1 1 1 1 1 1 1 1 1
      )CLEAR
CLEAR WS
      )COPY ./EMPTY
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      CHECK
1 1 1 1 1 1 1 1 1 1
      )CLEAR
CLEAR WS
      )PCOPY ./EMPTY A B C D E X CHECK
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      CHECK
1 1 1 1 1 1 1 1 1 1
      ⍝ component files: appended, replaced and read back
      T←'./COMPONENTS' ⎕FCREATE 0
      K←A ⎕FAPPEND T
      K←E ⎕FAPPEND T
      K←(0⍴⊂'') ⎕FAPPEND T
      K←X ⎕FAPPEND T
      ((⎕FREAD T 1)≡A),((⎕FREAD T 2)≡E),((⎕FREAD T 3)≡0⍴⊂''),(⎕FREAD T 4)≡X
1 1 1 1
      K←B ⎕FREPLACE T 1
      K←C ⎕FREPLACE T 2
      ((⎕FREAD T 1)≡B),(⎕FREAD T 2)≡C
1 1
      K←⎕FUNTIE T
      ⍝ the transfer forms
      2 ⎕TF 'A'
A←0⍴⊂'  '
      2 ⎕TF 'B'
B←0 3⍴⊂'  '
      2 ⎕TF 'E'
E←0⍴⊂''
      2 ⎕TF 'D'
D←0⍴⊂'  '
      K←⎕EX 'A'
      2 ⎕TF 'A←0⍴⊂''ab'''
A
      A≡0⍴⊂'ab'
1
      )OUT ./TRANSFER
      )CLEAR
CLEAR WS
      )IN ./TRANSFER
      CHECK
1 1 1 1 1 1 1 1 1 1
      

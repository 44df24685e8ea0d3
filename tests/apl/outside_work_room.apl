CLEAR WS
      ⍝ Results made outside the workspace come back into it: a search whose
      ⍝ positions, substrings or new text, or a display whose pictures, could
      ⍝ not fit the free room stop with WS FULL as soon as they would not,
      ⍝ and the free workspace is as it was (but for the last error's record).
      )CLEAR 2M
WS Size = 2.0MB
CLEAR WS
      T←3E5⍴'a'
      K←0 ⋄ K←⎕WA
      ⍴1 ⎕SS (1E5⍴'a') 'a' (1000⍴'b')
WS FULL
|      ⍴1 ⎕SS(100000⍴'a')'a'(1000⍴'b')
|         ^
      ⍴⎕SS T 'a'
WS FULL
|      ⍴⎕SS T 'a'
|       ^
      ⍴(1 0) ⎕SS T 'a'
WS FULL
|      ⍴(1 0)⎕SS T 'a'
|            ^
      ⍴2 ⎕SS T 'a'
WS FULL
|      ⍴2 ⎕SS T 'a'
|         ^
      ⍴1 ⎕SS T 'a' (100⍴'b')
WS FULL
|      ⍴1 ⎕SS T 'a'(100⍴'b')
|         ^
      ⍴⎕DISPLAY 1E9 0⍴'a'
WS FULL
|      ⍴⎕DISPLAY 1000000000 0⍴'a'
|       ^
      ⍴⎕DISPLAY 1E8 0⍴⊂'ab'
WS FULL
|      ⍴⎕DISPLAY 100000000 0⍴⊂'ab'
|       ^
      ⍴⎕BOX 1E9 0⍴0
WS FULL
|      ⍴⎕BOX 1000000000 0⍴0
|       ^
      ⍴⎕BOX 1E6⍴1E3↑'a'
WS FULL
|      ⍴⎕BOX 1000000⍴1000↑'a'
|       ^
      100>|K-⎕WA
1
      ⍝ What fits is made.
      ⍴1 ⎕SS (1E4⍴'a') 'a' (100⍴'b')
1000000
      ⍴⎕SS (1E5⍴'a') 'a'
100000
      ⍴⎕DISPLAY 1E5 0⍴'a'
100002 3
      ⍴⎕BOX 2E5⍴'ab '
66667 2
      

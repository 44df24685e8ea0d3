CLEAR WS
      ⍝ a clear workspace cannot be saved under its own name
      )SAVE
NOT SAVED, THIS WS IS CLEAR WS
      )WSID
CLEAR WS
      )WSID ROUND
WAS CLEAR WS
      )WSID
ROUND
      ⍝ values of every type, nested and empty, a function and an operator
      B←1 0 1 1
      I←¯3 0 7
      F←1.5 ¯2.25
      C←'text'
      M←2 3⍴⍳6
      N←(1 2)('ab' (3 4⍴0))
      E←0⍴0
      EC←''
      ∇R←INC X
[1] R←X+1
[2] ∇
      ∇R←(G TWICE)X
[1] R←G G X
[2] ∇
      ⎕IO←0
      ⎕PP←5
      ⎕LX←'''LATENT'''
      )SSAVE
      )CLEAR
CLEAR WS
      )LOAD ROUND
~SAVED  [-0-9/.:]+ [-0-9/.:]+
LATENT
      ⍝ the latent expression ran; everything came back
      B I F C M
1 0 1 1  ¯3 0 7  1.5 ¯2.25  text   1 2 3
|                                   4 5 6
      N
1 2  ab   0 0 0 0
|          0 0 0 0
|          0 0 0 0
      ⍴¨E EC
0  0
      INC TWICE 5
7
      ⎕IO ⎕PP
0 5
      ⍝ XLOAD skips the latent expression
      )XLOAD ROUND
~SAVED  [-0-9/.:]+ [-0-9/.:]+
      ⎕LX
'LATENT'
      ⍝ a function suspended before the save resumes after the load
      ⎕LX←''
      ∇Z←H X
[1] Z←÷X
[2] Z←'RESUMED'
[3] ∇
      H 0
DOMAIN ERROR
H[1] Z←÷X
|       ^
      )SI
H[1] *
      )SSAVE
      )CLEAR
CLEAR WS
      )SLOAD ROUND
      )SI
H[1] *
      →2
RESUMED
      )SI
      ⍝ another existing workspace is not overwritten
      )WSID OTHER
WAS ROUND
      )SAVE ROUND
NOT SAVED, THIS WS IS OTHER
      )WSID
OTHER
      )SAVE
~[-0-9/.:]+ [-0-9/.:]+ OTHER
      )DROP ROUND
~[-0-9/.:]+ [-0-9/.:]+
      )LOAD ROUND
WS NOT FOUND
      )SLOAD OTHER
      )WSID
OTHER
      )DROP OTHER
~[-0-9/.:]+ [-0-9/.:]+
      )SDROP OTHER
WS NOT FOUND
      ⍝ a locked workspace
      )SAVE 0 SECRET:KEY1
~[-0-9/.:]+ [-0-9/.:]+
      )LOAD 0 SECRET
WS LOCKED
      )LOAD 0 SECRET:KEY2
WS LOCKED
      )DROP 0 SECRET
WS LOCKED
      )SLOAD 0 SECRET:KEY1
      )WSID
SECRET
      )WSID 0 SECRET
WAS SECRET
      )SAVE 0 SECRET
NOT SAVED, WS LOCKED
      )SDROP 0 SECRET:KEY1
      )LOAD 0 SECRET:KEY1
WS NOT FOUND
      )WSID 3 ELSEWHERE
WAS SECRET
      )WSID
3 ELSEWHERE
      )SWSID PLAIN
      )WSID
PLAIN
      

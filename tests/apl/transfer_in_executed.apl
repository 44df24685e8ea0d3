CLEAR WS
      ⍝ IN runs an extended form that has to be executed as 2 ⎕TF runs it.
      ⍝ The records are written byte by byte: \275 is ←, \047 a quote,
      ⍝ \366 ÷, \220 ⎕, \221 ⍞, \327 ⊣, \256 ⍕, \365 ×, \257 ⍎.
      ∇R←BAD X
[1] R←X÷0
[2] ∇
      ⍴⎕HOST 'printf ''XAW\2751+2\nXCV 1 3 abc\nXAN\275(1 2) (3 4)\n'' > x.atf'
0
      ⍴⎕HOST 'printf ''XFL 1 \220FX \047R\275L\047 (\047R\275\047,\2566\3657)\n'' >> x.atf'
0
      ⍴⎕HOST 'printf ''XFH \220FX \047R\275H X\047 \047R\275X+1\047\n'' >> x.atf'
0
      ⍴⎕HOST 'printf ''XAE\2751\3660\nXAZ\275BAD 1\nXAA\275\0470\047 \220EA \047\3660\047\n'' >> x.atf'
0
      ⍴⎕HOST 'printf ''XAR\275\220\nXAP\275\221\327\221\275\047      \047\n'' >> x.atf'
0
      ⍴⎕HOST 'printf ''XAC\275\257\047)WSID\047\nXAY\275W+1\n'' >> x.atf'
0
      ⍝ a value, a value made by executing, functions read and made by
      ⍝ ⎕FX; an error in an item leaves the item out and IN goes on
      E←'kept'
      )IN x
      hello
NOT COPIED: E Z R
      W ⋄ V ⋄ N ⋄ L ⋄ H 1 ⋄ E ⋄ A ⋄ Y
3
abc
1 2  3 4
42
2
kept
0
4
      ⍝ character input reads a line; a system command's output is its value
      P
|      hello
      C
CLEAR WS
      ⍝ an error in a function an item calls suspends nothing
      )SI
      (⎕NC 'Z'),⎕NC 'R'
0 0
      ⍝ the same forms read by ⎕TF
      2 ⎕TF 'Z←BAD 1'

      2 ⎕TF 'W←1+2'
W
      ⍝ IN from a running function: the function goes on after it, and
      ⍝ ⍎ of the command gives what IN printed
      ∇LOADY
[1] Q←⍎')IN x Y E'
[2] 'after' ⋄ Y ⋄ Q
[3] ∇
      )ERASE Y
      W←10
      LOADY
after
11
NOT COPIED: E
      ⍝ an item that clears the state indicator ends the line that ran IN,
      ⍝ as it ends one that runs 2 ⎕TF
      ⍴⎕HOST 'printf ''XAS\275\257\047)SIC\047\nXAT\2751\n'' > s.atf'
0
      ∇STOP
[1] ÷0
[2] ∇
      STOP
DOMAIN ERROR
STOP[1] ÷0
|        ^
      )IN s
      )SI
      (⎕NC 'S'),⎕NC 'T'
0 0
      )IN s T
      T
1
      ⍝ an item that runs IN of its own file again nests only so deep: the
      ⍝ deepest copy is left out, and each level above defines its objects
      ⍴⎕HOST 'printf ''XAQ\275\257\047)IN q\047\nXAM\2752\n'' > q.atf'
0
      )IN q
      M ⋄ ⍴Q
2
0
      )SI
      

CLEAR WS
      ⍝ A simple vector: → on top for its axis, ~ below for numbers
      ⎕DISPLAY 1 2 3
┌→────┐
│1 2 3│
└~────┘
      ⍝ A character matrix: ↓ for its first axis, ─ below for characters
      ⎕DISPLAY 2 3⍴'ABCDEF'
┌→──┐
↓ABC│
│DEF│
└───┘
      ⍝ Rank 3: one leading column per leading axis, planes apart
      ⎕DISPLAY 2 2 3⍴⍳12
┌┌→───────┐
↓↓ 1  2  3│
││ 4  5  6│
││        │
││ 7  8  9│
││10 11 12│
└└~───────┘
      ⍝ Empty arrays: ⊖ and ⌽ mark the empty axes around the prototype
      ⎕DISPLAY ⍳0
┌⊖┐
│0│
└~┘
      ⎕DISPLAY ''
┌⊖┐
│ │
└─┘
      ⎕DISPLAY 0 3⍴0
┌→────┐
⌽0 0 0│
└~────┘
      ⎕DISPLAY 2 0⍴'A'
┌⊖┐
↓ │
│ │
└─┘
      ⍝ Scalars: no box; a character scalar is underlined
      ⎕DISPLAY 'A'

 A
 -
      ⎕DISPLAY 5

 5

      ⍴⎕DISPLAY 5
3 3
      ⍝ Mixed simple arrays are marked +
      ⎕DISPLAY 1 'A' 2
┌→────┐
│1 A 2│
└+────┘
      ⍝ Nested arrays: boxes within a box marked ∊; scalars stand unboxed
      ⎕DISPLAY (1 2)(2 2⍴⍳4)
┌→────────────┐
│ ┌→──┐ ┌→──┐ │
│ │1 2│ ↓1 2│ │
│ └~──┘ │3 4│ │
│       └~──┘ │
└∊────────────┘
      ⎕DISPLAY 1 (2 3) 'ABC'
┌→──────────────┐
│   ┌→──┐ ┌→──┐ │
│ 1 │2 3│ │ABC│ │
│   └~──┘ └───┘ │
└∊──────────────┘
      ⎕DISPLAY ⊂1 2 3
┌─────────┐
│ ┌→────┐ │
│ │1 2 3│ │
│ └~────┘ │
└∊────────┘
      ⎕DISPLAY 2 2⍴(1 2)(3 4)(5 6)(7 8)
┌→────────────┐
↓ ┌→──┐ ┌→──┐ │
│ │1 2│ │3 4│ │
│ └~──┘ └~──┘ │
│ ┌→──┐ ┌→──┐ │
│ │5 6│ │7 8│ │
│ └~──┘ └~──┘ │
└∊────────────┘
      ⎕DISPLAY 'AB' (⊂'CD')
┌→──────────────┐
│ ┌→─┐ ┌──────┐ │
│ │AB│ │ ┌→─┐ │ │
│ └──┘ │ │CD│ │ │
│      │ └──┘ │ │
│      └∊─────┘ │
└∊──────────────┘
      ⍝ An empty nested array shows its prototype item
      ⎕DISPLAY 0⍴⊂1 2
┌⊖──────┐
│ ┌→──┐ │
│ │0 0│ │
│ └~──┘ │
└∊──────┘
      ⍝ Numbers as the session shows them
      ⎕DISPLAY 1.5 ¯2 100
┌→─────────┐
│1.5 ¯2 100│
└~─────────┘
      ⍝ A control character cannot break the picture's lines
      ⎕DISPLAY 'A',⎕TCNL,'B'
┌→──┐
│A B│
└───┘
      ⍝ The result is a character matrix
      ⍴⎕DISPLAY 1 2 3
3 7
      ⎕DR ⎕DISPLAY (1 2)(3 4)
4
      ⍝ A display that does not fit the workspace is a WS FULL of event type 0 1
      )CLEAR 200K
WS Size = 200KB
CLEAR WS
      X←⍳15000
      Y←⎕DISPLAY X
WS FULL
|      Y←⎕DISPLAY X
|        ^
      ⎕ET
0 1
      ⍴⎕DISPLAY 2 2⍴⍳4
4 5
      ⍝ The DISPLAY command prints a variable's boxed display
      X←(1 2)'AB'
      )DISPLAY X
┌→───────────┐
│ ┌→──┐ ┌→─┐ │
│ │1 2│ │AB│ │
│ └~──┘ └──┘ │
└∊───────────┘
      )DISPLAY NOSUCH
VALUE ERROR
      ∇F
[1] ∇
      )DISPLAY F
DOMAIN ERROR
      )DISPLAY
INCORRECT COMMAND
      

CLEAR WS
      ⍝ An error report too long for the free workspace is printed at once, and leaves no overflow mark behind: the session still breaks its lines between numbers and the next boxed display finds its room
      ⎕PW←40
      W←(⎕WA-300)⍴' '
      ⎕SS (500⍴'ab') 'b' 'xyz'
WS FULL
|      ⎕SS(500⍴'ab')'b' 'xyz'
|             ^
      ⎕EX 'W'
1
      ⍳30
1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16
|      17 18 19 20 21 22 23 24 25 26 27
|      28 29 30
      ⎕DISPLAY 1 2
┌→──┐
│1 2│
└~──┘
      

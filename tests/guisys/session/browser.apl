      E←⍬
      ⎕WI 'F' 'New' 'Form' ('where' 2 2 26 70) ('caption' 'Pages')
      'F.B' ⎕WI 'New' 'Browser' ('where' 0 0 24 68) ('onReady' 'E←E,⊂⎕EV') ('onError' 'E←E,⊂⎕EV')
      'F.B' ⎕WI 'status'
0 0 0
      'F.B' ⎕WI 'load' 42
DOMAIN ERROR
|      'F.B' ⎕WI 'load' 42
|            ^
      'F.B' ⎕WI 'load' 'http://127.0.0.1:{PORT}/page.html'
      ⎕WE 60
      (2⊃¨E)[⍴E]
42
      'F.B' ⎕WI 'caption'
Kova test page
      'F.B' ⎕WI 'title'
Kova test page
      'F.B' ⎕WI 'url'
http://127.0.0.1:{PORT}/page.html
      T←'F.B' ⎕WI 'text'
      T
Hello from the page

A second line
      'F.B' ⎕WI 'progid'
shell.explorer
      'F.B' ⎕WI 'xZoomFactor'
1
      'F.B' ⎕WI 'xZoomFactor' 1.5
      'F.B' ⎕WI 'xzoomfactor'
1.5
      'F.B' ⎕WI 'xZoomFactor' 'big'
DOMAIN ERROR
|      'F.B' ⎕WI 'xZoomFactor' 'big'
|            ^
      R←⍬
      'F.B' ⎕WI 'onXjavaScriptResult' 'R←⎕WARG'
      'F.B' ⎕WI 'XrunJavaScript' 'document.title.length*2'
      ⎕WE 60
      R
28
      'F.B' ⎕WI 'load' 'http://127.0.0.1:{PORT}/second.html'
      ⎕WE 60
      'F.B' ⎕WI 'caption'
Second page
      'F.B' ⎕WI 'status'
0 1 0
      'F.B' ⎕WI 'back'
      ⎕WE 60
      'F.B' ⎕WI 'caption'
Kova test page
      'F.B' ⎕WI 'status'
0 0 1
      'F.B' ⎕WI 'load' 'http://127.0.0.1:{PORT}/missing.html'
      ⎕WE 60
      (2⊃¨E)[⍴E]
41
      'F.B' ⎕WI 'offline' 1
      'F.B' ⎕WI 'offline'
1
      'F.B' ⎕WI 'load' 'http://127.0.0.1:{PORT}/second.html?offline'
      ⎕WE 60
      (2⊃¨E)[⍴E]
41
      'F.B' ⎕WI 'offline' 0
      'F.B' ⎕WI 'load' 'http://127.0.0.1:{PORT}/slow'
      'F.B' ⎕WI 'status'
1 1 0
      'F.B' ⎕WI 'stop'
      'F.B' ⎕WI 'status'
0 1 0
      'F.B' ⎕WI 'load' 'http://127.0.0.1:{PORT}/popup.html'
      ⎕WE 60
      'F.B' ⎕WI 'url'
http://127.0.0.1:{PORT}/popup.html
      'F.B' ⎕WI 'load' 'http://127.0.0.1:{PORT}/page.html'
      ⎕WE 60
      2⊃¨E
42 42 42 41 41 42 42
      'F.B' ⎕WI 'load' 'file:///etc/hostname'
FILE I/O ERROR
|      'F.B' ⎕WI 'load' 'file:///etc/hostname'
|            ^
      'F.B' ⎕WI 'load' '/etc/hostname'
FILE I/O ERROR
|      'F.B' ⎕WI 'load' '/etc/hostname'
|            ^
      'F.B' ⎕WI 'url'
http://127.0.0.1:{PORT}/page.html
      'F.W' ⎕WI 'New' 'Browser' ('where' 0 0 4 4) ('xZoomFactor' 2)
      'F.W' ⎕WI 'xZoomFactor'
2
      'F.W' ⎕WI 'set' ('xZoomFactor' 0.5)
      'F.W' ⎕WI 'xZoomFactor'
0.5
      

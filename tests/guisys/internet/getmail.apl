      ⎕WI 'G' 'New' 'Getmail' ('host' '127.0.0.1') ('port' {PORT}) ('user' 'ann') ('password' 'secret')
      'G' ⎕WI 'path' '{FOLDER}'
      'G' ⎕WI 'open'
0
      'G' ⎕WI 'count'
2
      M←'G' ⎕WI 'messages'
      ⍴M
2 7
      M[;1 2 4 5 6]
René A <rene@example.org> ann@example.org café list 413 1
bob@example.org                           plain      84 0
      'G' ⎕WI 'getmessage' 1
      'G' ⎕WI 'body'
hello
there
      ⍴'G' ⎕WI 'attachments'
1
      'G' ⎕WI 'subject'
café list
      'G' ⎕WI 'date'
Mon, 1 Jan 2024 10:00:00 +0000
      ⍴'G' ⎕WI 'id'
7
      'G' ⎕WI 'size'
413
      'G' ⎕WI 'deletemessage' 2
      'G' ⎕WI 'getmessage' 0
DOMAIN ERROR
|      'G' ⎕WI 'getmessage' 0
|          ^
      'G' ⎕WI 'close'
      

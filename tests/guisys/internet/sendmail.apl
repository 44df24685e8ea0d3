      ⎕WI 'M' 'New' 'Sendmail' ('host' '127.0.0.1') ('port' {PORT}) ('user' 'ann') ('password' 'secret')
      ⍴'M' ⎕WI 'password'
0
      'M' ⎕WI 'set' ('from' 'ann@example.org') ('to' 'bob@example.org, carl@example.org') ('subject' 'Report')
      'M' ⎕WI 'body' ('one',(⎕UCS 13),'two')
      'M' ⎕WI 'attachments' ('{FOLDER}/data.txt',(⎕UCS 13),'{FOLDER}/missing.txt')
      ⍴'M' ⎕WI 'attachments'
2
      'M' ⎕WI 'subject' ('a',(⎕UCS 10),'b')
DOMAIN ERROR
|      'M' ⎕WI 'subject'('a',(⎕UCS 10),'b')
|          ^
      'M' ⎕WI 'open'
0
      'M' ⎕WI 'sendmessage'
0
      'M' ⎕WI 'status'
1 0
      'M' ⎕WI 'close'
      

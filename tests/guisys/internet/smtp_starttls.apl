      ⎕WI 'M' 'New' 'Sendmail' ('host' '127.0.0.1') ('port' {PORT}) ('user' 'ann') ('password' 'secret')
      'M' ⎕WI 'set' ('from' 'ann@example.org') ('to' 'bob@example.org') ('subject' 'Secure')
      'M' ⎕WI 'body' 'hello'
      'M' ⎕WI 'open'
0
      'M' ⎕WI 'sendmessage'
0
      'M' ⎕WI 'close'
      

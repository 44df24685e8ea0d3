      ⎕WI 'N' 'New' 'Sendmail' ('host' '127.0.0.1') ('port' {PORT}) ('user' 'ann') ('password' 'secret')
      'N' ⎕WI 'open'
3
      

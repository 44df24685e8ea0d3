      ⎕WI 'S' 'New' 'HTTPClient'
      'S' ⎕WI 'get' 'https://127.0.0.1:{PORT}/'
200 text/plain over tls
      'S' ⎕WI 'status'
1 0
      
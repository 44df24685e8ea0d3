      ⎕WI 'S' 'New' 'HTTPClient'
      'S' ⎕WI 'get' 'https://127.0.0.1:{PORT}/'
¯1
      0≠2⊃'S' ⎕WI 'status'
1
      ⍴'S' ⎕WI 'url'
0
      
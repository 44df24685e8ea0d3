      H←'⎕' ⎕NEW 'HTTPClient'
      H.style
3
      R←H.get 'http://127.0.0.1:{PORT}/image'
      (1⊃R) (2⊃R) (⎕UCS 3⊃R)
200 image/png  9 42 8868 8711 13 10 9024 10 32 127
      H.url
http://127.0.0.1:{PORT}/image
      R←H.head 'http://127.0.0.1:{PORT}/text'
      1⊃R
200
      R←H.post 'http://127.0.0.1:{PORT}/form?a=1&b=2'
      R
200 text/plain; charset=utf-8 POST:a=1&b=2
      R←H.get 'http://127.0.0.1:{PORT}/nothing'
      (1⊃R) (⍴2⊃R)
404  0
      ⍴H.url
0
      H.serverreply
HTTP/1.1 404 Not Found
      H.proxy←'' 
      H.password←'secret'
      ⍴H.password
0
      ⎕EX 'H'
1
      ⎕WI 'W' 'New' 'HTTPClient'
      'W' ⎕WI 'get' 'http://127.0.0.1:1/'
¯1
      ⎕WI 'W'
      'W' ⎕WI 'status'
0 10061
      ⎕WI 'F' 'New' 'Form'
      ⎕WI 'F.S' 'New' 'Socket'
DOMAIN ERROR
|      ⎕WI 'F.S' 'New' 'Socket'
|      ^
      

      H←'⎕' ⎕NEW 'HTTPClient'
      1⊃H.get 'http://127.0.0.1:{PORT}/text'
200
      H.cookie
visit=1; Path=/
      H.header
Content-Type: text/plain; charset=utf-8
Content-Length: 13
Set-Cookie: visit=1; Path=/

      3⊃H.get 'http://127.0.0.1:{PORT}/echo-cookie'
visit=1
      ⎕EX 'H'
1
      P←'⎕' ⎕NEW 'HTTPClient'
      P.proxy←'127.0.0.1' {PORT}
      P.proxy
127.0.0.1 {PORT}
      1⊃P.get 'http://127.0.0.1:9/text'
404
      P.proxy←'127.0.0.1'
DOMAIN ERROR
|      P.proxy←'127.0.0.1'
|        ^
      P.proxy←'127.0.0.1' 1 2
LENGTH ERROR
|      P.proxy←'127.0.0.1' 1 2
|        ^
      P.proxy←⍬
      (⍴1⊃P.proxy),2⊃P.proxy
0 0
      ⎕EX 'P'
1
      

      ⎕WI 'L' 'New' 'Socket' ('port' 0)
      'L' ⎕WI 'listen'
0
      P←'L' ⎕WI 'port'
      0<P
1
      'L' ⎕WI 'onConnectRequest' 'N←''L'' ⎕WI ''accept'''
      ⎕WI 'C' 'New' 'Socket'
      'C' ⎕WI 'open' ('127.0.0.1' P)
0
      ⎕WE 0
      ⎕WI 'A' 'New' 'Socket' ('handle' N) ('onReceive' 'GOT←''A'' ⎕WI ''receive''') ('onDisconnect' 'GONE←1')
      'C' ⎕WI 'send' 'hello'
0
      ⎕WE 0
      GOT
hello
      'C' ⎕WI 'close'
      ⎕WE 0
      GONE
1
      'A' ⎕WI 'handle'
¯1
      'C' ⎕WI 'open' ('no-such-host.invalid' 80)
1
      'L' ⎕WI 'handle' 5
DOMAIN ERROR
|      'L' ⎕WI 'handle' 5
|          ^
      

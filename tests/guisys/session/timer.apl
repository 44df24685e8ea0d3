      N←0
      ⎕WI 'T' 'New' 'Timer' ('interval' 10) ('onTimer' 'N←N+1')
      'T' ⎕WI 'interval'
10
      'T' ⎕WI 'interval' ¯5
DOMAIN ERROR
|      'T' ⎕WI 'interval' ¯5
|          ^
      ⎕WE 30
      ⎕WE 30
      ⎕WE 30
      N
3
      'T' ⎕WI 'enabled' 0
      ⍴1 ⎕WE 0
0
      M←N
      ⍴⎕WE 0.2
0
      N=M
1
      'T' ⎕WI 'enabled'
0
      

      N←0
      ⎕WI 'T' 'New' 'Timer' ('interval' 10) ('onTimer' 'N←N+1')
      'T' ⎕WI 'interval'
10
      'T' ⎕WI 'interval' ¯5
      ⎕WE 30000
      ⎕WE 30000
      ⎕WE 30000
      N
3
      'T' ⎕WI 'enabled' 0
      1 ⎕WE 0
      M←N
      ⎕WE 200
      N=M
1
      

      ⎕WI 'S' 'New' 'system:org.kova.TestServer/Server'
      'S' ⎕WI 'progid'
system:org.kova.testserver/server
      'S' ⎕WI 'xData'
server data
      ⎕WI 'B' 'New' 'Kova.SystemServer'
      'B' ⎕WI 'XAdd' 2 3
5
      ⎕WI 'N' 'New' 'session:org.kova.TestServer/Server'
DOMAIN ERROR
|      ⎕WI 'N' 'New' 'session:org.kova.TestServer/Server'
|      ^
      ⎕WI 'D' 'New' 'system:org.kova.TestServer'
DOMAIN ERROR
|      ⎕WI 'D' 'New' 'system:org.kova.TestServer'
|      ^
      

CLEAR WS
      ⍝ the temporary a killed save left (half an image) goes with the next save of that workspace
      )WSID ./w
WAS CLEAR WS
      ⎕HOST 'printf half > w~ ; ls w*'
w~
      A←⍳3
      )SAVE
~\d{4}-\d\d-\d\d \d{1,2}\.\d\d\.\d\d \./w
      ⎕HOST 'ls w*'
w
      ⍝ the empty copy a killed compaction left goes with the next tie of that component file, shared or exclusive
      T←'c' ⎕FCREATE 1
      T←⎕FUNTIE 1
      ⎕HOST 'touch c.aqf~ ; ls c*'
c.aqf
c.aqf~
      T←'c' ⎕FTIE 1
      ⎕HOST 'ls c*'
c.aqf
      T←⎕FUNTIE 1
      ⎕HOST 'touch c.aqf~ ; ls c*'
c.aqf
c.aqf~
      T←'c' ⎕FSTIE 1
      ⎕HOST 'ls c*'
c.aqf
      T←⎕FUNTIE 1
      )LOAD ./w
~SAVED  \d{4}-\d\d-\d\d \d{1,2}\.\d\d\.\d\d
      A
1 2 3
      

CLEAR WS
      ⍝ nothing collected before the first start; keywords are small letters
      ⎕PROFILE 'state'
0 0 0 0 0
      ⎕PROFILE 'ON'
DOMAIN ERROR
|      ⎕PROFILE 'ON'
|      ^
      ∇R←FAC N
[1] R←1
[2] →(N≤1)/0
[3] R←N×FAC N-1
[4] ∇
      ⎕PROFILE 'on'
      FAC 5
120
      (⎕PROFILE 'state')[1 2 5]
1 1 5
      D←⎕PROFILE 'data'
      ⍴D
3 8
      ⍝ the lines of a recursive function: their counts over every depth
      D[;1 2 3]
FAC 1 5
FAC 2 5
FAC 3 4
      ∧/,D[;4 5 6 7 8]≥0
1
      ⍝ time with the calls is at least the line's own; the minimum is never above the maximum
      ∧/D[;5]≥D[;4]
0
      ∧/D[;8]≤D[;7]
1
      ⍝ a pause collects nothing until the resume
      ⎕PROFILE 'pause'
      FAC 3
6
      (⎕PROFILE 'data')[;3]
5 5 4
      ⎕PROFILE 'resume'
      FAC 3
6
      (⎕PROFILE 'data')[;3]
8 8 6
      ⍝ data of named functions only; a clock that is not there
      ⍴⎕PROFILE 'data' 'G'
0 8
      ⍴⎕PROFILE 'data' 'FAC'
3 8
      ⎕PROFILE ('on' 9)
DOMAIN ERROR
|      ⎕PROFILE('on' 9)
|      ^
      ⍝ reset frees the data; asking for data then stops the profiler
      ⎕PROFILE 'reset'
      ⍴⎕PROFILE 'data'
0 8
      (⎕PROFILE 'state')[1 2 5]
3 0 0
      ⎕PROFILE 'sing'
DOMAIN ERROR
|      ⎕PROFILE 'sing'
|      ^
      ⎕PROFILE 'on' 1 2
LENGTH ERROR
|      ⎕PROFILE 'on' 1 2
|      ^
      ⎕PROFILE ('on' 1)
      (⎕PROFILE 'state')[1 2 5]
1 1 0
      

CLEAR WS
      ⍝ Between a nested argument and a simple one, when no float is sought the
      ⍝ Booleans and integers are found by value, each against the straight
      ⍝ search of one sought element at a time
      ∇R←X SAME Y
[1] R←((X⍳Y)≡(⊂X)⍳¨⊂¨Y),((Y∊X)≡(⊂¨Y)∊¨⊂X),((Y~X)≡(~(⊂¨Y)∊¨⊂X)/Y),(Y∩X)≡((⊂¨Y)∊¨⊂X)/Y
[2] ∇
      ⍝ Booleans, zero, negatives, repeats and integers beyond the doubles' exact
      ⍝ ones, beside floats equal to some of them, characters and other items
      B←9007199254740992+(⍳40)-20
      E←(⊂1 2),0 1 1 0,(¯5+⍳10),B,(⊂⍬),3 3 ¯2 ¯2,(⊂'a'),(1+1E¯15),2.5,(⊂'b'),(⌽B),¯9
      E←E[(⍴E)?⍴E]
      F←(⊂1 2),(¯5+⍳10),B,3 3 ¯2 ¯2,0 1 1 0,(⌽B),¯9
      K←(¯8+⍳16),(B+1),B,1000000000×⍳10
      (E SAME K),(K SAME E),(F SAME K),(K SAME F)
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      (E SAME 40⍴1 0 0),((40⍴1 0 0) SAME E),(F SAME 40⍴0 1 1),((40⍴0 1 1) SAME F)
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      ⍝ a nested argument sought without floats, and with them
      G←(⊂1 2),(⍳5),B,¯3,(⊂'ab')
      (G SAME K),(K SAME G),(E SAME G),(G SAME E),(F SAME G),(G SAME F)
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      ⎕CT←0
      (E SAME K),(K SAME E),(F SAME K),(K SAME F)
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      ⎕IO←0
      ((E⍳K)≡(⊂E)⍳¨K),((F⍳K)≡(⊂F)⍳¨K),(K⍳G)≡(⊂K)⍳¨⊂¨G
1 1 1
      F⍳¯1 0 1 3 ¯2 9007199254740993 ¯9 7
4 5 6 8 3 31 99 100
      ⎕IO←1
      F⍳¯1 0 1 3 ¯2 9007199254740993 ¯9 7
5 6 7 9 4 32 100 101
      ⎕CT←1E¯14
      ⍝ tables larger than the caches, against the search of simple integers
      S←¯15000+?200000⍴30000
      W←(⊂1 2),S
      V←¯20000+?50000⍴40000
      ((W⍳V)≡1+S⍳V),((V∊W)≡V∊S),((V~W)≡V~S),((V∩W)≡V∩S),((S⍳W)≡(1+⍴S),S⍳S)
1 1 1 1 1
      ⍝ every integer entered is found, whichever slot of the table it takes,
      ⍝ and floats searched beside no integer at all
      ∇R←ALL N;A
[1] A←(⊂1 2),⍳N
[2] R←(∧/(A⍳⍳N)=1+⍳N),∧/(⍳N)∊A
[3] ∇
      ALL¨10 50 100 1000 10000
1 1  1 1  1 1  1 1  1 1
      H←(⊂1 2),0.5×⍳40
      (H SAME 71⍴20 3 7 1),((71⍴20 3) SAME H),(H SAME ⍳40),(('a',H) SAME ⍳40)
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
      )OFF

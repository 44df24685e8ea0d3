CLEAR WS
      ⍝ Grade up and down are stable
      ⍋3 1 2
2 3 1
      ⍒3 1 2
1 3 2
      ⍋2 1 2 1
2 4 1 3
      ⍒2 1 2 1
1 3 2 4
      ⍋1 0 1 0
2 4 1 3
      ⍒1 0 1 0
1 3 2 4
      ⍋¯0.5 0 ¯2 1E300
3 1 2 4
      ⍒¯0.5 0 ¯2 1E300 ¯1E300
4 2 1 3 5
      ⍋¯9223372036854775807 5 9223372036854775807 0
1 4 2 3
      ⎕IO←0
      ⍋3 1 2
1 2 0
      ⍋,7
0
      ⎕IO←1
      ⍋,7
1
      ⍝ A scalar has nothing to order
      ⍋5
RANK ERROR
|      ⍋5
|      ^
      ⍴⍋⍳0
0
      ⍋[1]3 1 2
AXIS ERROR
|      ⍋[1]3 1 2
|      ^
      ⍝ Rows of matrices, column by column; rows of no columns are all equal
      ⍋3 0⍴0
1 2 3
      ⍴⍋0 3⍴0
0
      ⍋3 2⍴1 2 1 1 1 2
2 1 3
      ⍒3 2⍴1 2 1 1 1 2
1 3 2
      ⍋4 2⍴1 0 0 1 1 0 0 0
4 2 1 3
      ⍋3 2⍴0.5 ¯1 0.5 ¯2 ¯0.5 9
3 2 1
      ⍋2 2 2⍴8 7 6 5 4 3 2 1
2 1
      ⍝ Characters in internal code order, or by a collating sequence
      ⍋'BANANA'
2 4 6 1 3 5
      ⍒'BANANA'
3 5 1 2 4 6
      ⍋3 2⍴'BAABAA'
3 2 1
      'CBA'⍋'ABCX'
3 2 1 4
      'CBA'⍒'ABCX'
4 1 2 3
      'ABBA'⍋'BAAB'
2 3 1 4
      ⍝ Longer character vectors, against the grade of their codes
      T←⎕AV[1+256|37×(⍳1001)*2],(300⍴'a'),⎕AV[1+⍳255]
      (⍋T)≡⍋⎕AV⍳T
1
      (⍒T)≡⍒⎕AV⍳T
1
      ((⌽⎕AV)⍋T)≡⍒T
1
      ⍝ characters missing from a collating sequence keep their order
      ('CBA'⍋T)≡⍋'CBA'⍳T
1
      ('CBA'⍒T)≡⍒'CBA'⍳T
1
      M←3 2⍴'AbabAB'
      (2 3⍴'abcABC')⍋M
2 1 3
      (2 3⍴'abcABC')⍒M
3 1 2
      ⍝ What dyadic grade refuses
      'AB'⍋1 2
DOMAIN ERROR
|      'AB'⍋1 2
|          ^
      ''⍋'AB'
DOMAIN ERROR
|      ''⍋'AB'
|        ^
      'A'⍋'AB'
DOMAIN ERROR
|      'A'⍋'AB'
|         ^
      'AB'⍋'A'
RANK ERROR
|      'AB'⍋'A'
|          ^
      ⍋(1 2)(3 4)
DOMAIN ERROR
|      ⍋(1 2)(3 4)
|      ^
      ⍝ Boolean grades as a stable partition, across word edges and with ⎕IO 0
      ⍋0⍴0=0

      ⍒,1
1
      ⍋1 0
2 1
      ⍒1 0 0 1
1 4 2 3
      B←(64⍴1 0 0),1 0
      (⍋B)≡⍋B×1.5
1
      (⍒B)≡⍒B×1.5
1
      ⎕IO←0
      ⍋1 0 1 0
1 3 0 2
      ⍒1 0 1 0
0 2 1 3
      ⎕IO←1
      ⍝ Character rows by radix passes over groups of columns, beside the
      ⍝ comparison of rows longer than the radix passes take
      M←6 3⍴'CABABCCABAB CABABC'
      ⍋M
4 2 6 1 3 5
      ⍒M
1 3 5 2 6 4
      R←(⍳400)⌽400 20⍴'ABCAB BBA CAB'
      (⍋R)≡⍋R,400 20⍴' '
1
      (⍒R)≡⍒R,400 20⍴' '
1
      T←400 9⍴'ZZZZZZZZA','ZZZZZZZZB'
      (⍋T)≡⍋T,400 40⍴'Q'
1
      (⍒T)≡⍒T,400 40⍴'Q'
1
      ⍋5 32⍴'X'
1 2 3 4 5
      'CBA'⍋3 2⍴'ABCACB'
3 2 1
      

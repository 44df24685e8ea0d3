CLEAR WS
      ⍝ reshape repeats the right argument's elements in order
      5⍴1 0
1 0 1 0 1
      2 3⍴1 2 3 4 5 6 7
1 2 3
4 5 6
      2 3⍴0⍴0
0 0 0
0 0 0
      ⍴2⍴''
2
      2.0⍴1
1 1
      ⍴5

      ⍴⍴5
0
      ⍴⍴2 3 4⍴0
3
      ⍝ 63 axes are the most an array has
      ⍴⍴(63⍴1)⍴5
63
      (64⍴1)⍴5
SYSTEM LIMIT
|      (64⍴1)⍴5
|            ^
      2.5⍴1
DOMAIN ERROR
|      2.5⍴1
|         ^
      ¯1⍴1
DOMAIN ERROR
|      ¯1⍴1
|        ^
      (2 2⍴2)⍴5
RANK ERROR
|      (2 2⍴2)⍴5
|             ^
      ⍝ a product of lengths that overflows is WS FULL, unless a length is 0
      (2*40)(2*40)⍴5
WS FULL
|      (2*40)(2*40)⍴5
|                  ^
      ⍴(2*40)(2*40)0⍴5
1099511627776 1099511627776 0
      ⍝ an empty nested argument gives copies of its prototype
      X←0⍴(1 2)(3 4 5)
      ⍴X
0
      3⍴X
0 0  0 0  0 0
      2 2⍴(1 2) 'A'
1 2  A
1 2  A
      ,2 3⍴1 2 3 4 5 6
1 2 3 4 5 6
      ⍪2 2⍴'ABCD'
ABCD
      ⍴,5
1
      1 2 3,4 5
1 2 3 4 5
      'AB',1
AB 1
      ⍴'AB',1
3
      (2 3⍴0),5 6
0 0 0 5
0 0 0 6
      (2 3⍴0),1 2 3
LENGTH ERROR
|      (2 3⍴0),1 2 3
|             ^
      (2 3⍴0)⍪1 2 3
0 0 0
0 0 0
1 2 3
      (2 3⍴0),2 2 2 2⍴0
RANK ERROR
|      (2 3⍴0),2 2 2 2⍴0
|             ^
      5⍪6
5 6
      0 1,1 0 1
0 1 1 0 1
      1 0,2.5
1 0 2.5
      ⍝ an argument with nothing along the axis leaves the type to the other
      (0⍴5),'AB'
AB
      ⍴'AB',0⍴5
2
      (1 2)(3 4),5
1 2  3 4  5
      5,(2 2⍴'ABCD')
5 AB
5 CD
      ⍴X,X
0
      ⍝ a fractional axis laminates: the new axis has length 1
      1 2,[0.5]3 4
1 2
3 4
      1 2,[1.5]3 4
1 3
2 4
      5,[0.5]6
5 6
      5,[1]6
AXIS ERROR
|      5,[1]6
|       ^
      M←2 3⍴1 2 3 4 5 6
      ⍴M,[1.5]M
2 2 3
      M,[1]M
1 2 3
4 5 6
1 2 3
4 5 6
      M⍪[2]M
1 2 3 1 2 3
4 5 6 4 5 6
      M,[3]M
AXIS ERROR
|      M,[3]M
|       ^
      ⍴,[1.5]M
2 1 3
      ⍴,[0.5]M
1 2 3
      ,[2]M
1 2 3
4 5 6
      ⍝ Boolean catenation and reshape move runs of bits a word at a time: against the same on 0 and 2, over lengths and row starts at word edges
      ∇Z←A BCC B
[1] Z←((A,B)≡2=(2×A),2×B),((A⍪B)≡2=(2×A)⍪2×B),((A,[0.5]B)≡2=(2×A),[0.5]2×B),1=⎕DR A,B
[2] ∇
      ∇Z←BCS R;A;B
[1] A←1=?R⍴2 ⋄ B←1=?R⍴2
[2] Z←(A BCC B),((⍴A)↑A,1=?R⍴2)≡A
[3] ∇
      ⎕RL←16807 ⋄ ∧/∊BCS¨1 63 64 65 127 129 1000(3 1)(2 63)(5 64)(3 65)(7 67)(4 130)
1
      A←1=?63⍴2 ⋄ B←1=?70⍴2 ⋄ M←1=?5 70⍴2 ⋄ ((A,B)≡2=(2×A),2×B),((B⍪M)≡2=(2×B)⍪2×M),((M,5↑A)≡2=(2×M),2×5↑A),(M⍪B)≡2=(2×M)⍪2×B
1 1 1 1
      ((1000⍴A)≡2=1000⍴2×A),((1000⍴B)≡2=1000⍴2×B),(⍴(0⍴A),0⍴B),(A,1)≡2=(2×A),2
1 1 0 1
      ⍝ A Boolean catenated with a single Boolean element writes that element's runs of copies beside the other's runs of bits: against the same on 0 and 2, rows at word edges, either side and either axis
      ∇Z←BSE X
[1] Z←((X,1)≡2=(2×X),2),((0,X)≡2=0,2×X),((X⍪1)≡2=(2×X)⍪2),((0⍪X)≡2=0⍪2×X),((X,[0.5]1)≡2=(2×X),[0.5]2),1=⎕DR X,1
[2] ∇
      ⎕RL←16807 ⋄ ∧/∊BSE¨(1=?5 1⍴2)(1=?70 2⍴2)(1=?3 63⍴2)(1=?3 64⍴2)(1=?2 65⍴2)(1=?2 130⍴2)(1=?2 3 61⍴2)
1
      X←10000⍴1=1 ⋄ X←⎕EX 'X' ⋄ (,(1 1⍴1=1),0),((1=1),0),(+/,(3 61⍴0=1),1),+/,0⍪3 61⍴1=1
1 0 1 0 3 183
      

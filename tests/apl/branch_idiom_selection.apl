CLEAR WS
      ⍝ A branch idiom not taken goes on with the statement after it; errors there show their caret
      ∇R←SKIP C;L
[1] R←'a' ⋄ L←3
[2] →L×⍳C ⋄ R←R,'b' ⋄ R←R,÷C
[3] R←R,'c'
[4] ∇
      SKIP 1
ac
      SKIP 0
DOMAIN ERROR
SKIP[2] →L×⍳C ⋄ R←R,'b' ⋄ R←R,÷C
|                              ^
      →
      ∇R←SKIPS C;L;M;N
[1] R←'a' ⋄ L←3 ⋄ M←4 ⋄ N←5
[2] →(C)/L ⋄ R←R,'b' ⋄ R←R,÷K≠2
[3] →C⍴M ⋄ R←R,'d' ⋄ R←R,÷K≠3
[4] →C⌿N ⋄ R←R,'e' ⋄ R←R,÷K≠4
[5] R←R,'f'
[6] ∇
      K←0
      SKIPS 1
af
      SKIPS 0
ab 1 d 1 e 1 f
      K←2
      SKIPS 0
DOMAIN ERROR
SKIPS[2] →(C)/L ⋄ R←R,'b' ⋄ R←R,÷K≠2
|                                ^
      →
      K←3
      SKIPS 0
DOMAIN ERROR
SKIPS[3] →C⍴M ⋄ R←R,'d' ⋄ R←R,÷K≠3
|                              ^
      →
      K←4
      SKIPS 0
DOMAIN ERROR
SKIPS[4] →C⌿N ⋄ R←R,'e' ⋄ R←R,÷K≠4
|                              ^
      →
      ⍝ Loops on →(C)/L, →(C)⌿L, →C⍴L, with the exit test first
      ∇R←LOOPS N;I
[1] R←⍬ ⋄ I←0
[2] A:I←I+1 ⋄ →(I<N)/A
[3] R←R,I ⋄ I←0
[4] B:I←I+1
[5] →(I<N)⌿B
[6] R←R,I ⋄ I←0
[7] C:→(I≥N)⍴0
[8] I←I+1 ⋄ R←R,I
[9] →C
[10] ∇
      LOOPS 3
3 3 1 2 3
      LOOPS 0
1 1
      ⎕IO←0
      LOOPS 3
3 3 1 2 3
      ⎕IO←1
      ⍝ Counts and targets that go the general way
      ∇R←OTHERS K;L;M;V;F
[1] R←⍬ ⋄ L←3 ⋄ V←,4 ⋄ F←5.0 ⋄ →(K=1 2 3 4 5 6 7 8 9)/N1,N2,N3,N4,N5,N6,N7,N8,N9
[2] R←R,'two' ⋄ →0
[3] R←R,'three' ⋄ →0
[4] R←R,'four' ⋄ →0
[5] R←R,'five' ⋄ →0
[6] N1:→(,1)/L
[7] N2:→(1 1⍴1)/L
[8] N3:→2/L
[9] N4:→(1=1)⍴V
[10] N5:→1/F
[11] N6:→1.0/L
[12] N7:→(0.5+0.5)⍴L
[13] N8:→'a'/L
[14] N9:→¯1⍴L
[15] R←R,'end'
[16] ∇
      OTHERS 1
three
      OTHERS 2
three
      OTHERS 3
three
      OTHERS 4
four
      OTHERS 5
five
      OTHERS 6
three
      OTHERS 7
three
      OTHERS 8
DOMAIN ERROR
OTHERS[13] N8:→'a'/L
|                  ^
      →
      OTHERS 9
DOMAIN ERROR
OTHERS[14] N9:→¯1⍴L
|                 ^
      →
      ⍝ A branch to the running line by compress restarts it
      ∇R←AROUND;I
[1] I←0 ⋄ R←⍬
[2] TOP:I←I+1 ⋄ R←R,÷3-I ⋄ →(1)/TOP
[3] ∇
      AROUND
DOMAIN ERROR
AROUND[2] TOP:I←I+1 ⋄ R←R,÷3-I ⋄ →(1)/TOP
|                          ^
      I
3
      →
      ⍝ Empty and scalar compress and reshape that are not a branch
      L←7
      (0/L),⍴0/L
0
      (1/L),⍴1/L
7 1
      (0⍴L),⍴0⍴L
0
      
      ⍝ Take and drop: →C↑L goes to L for C 1, →C↓L for C 0; the other count goes on, errors after it show their caret
      ∇R←SKIPTD C;L;M
[1] R←'a' ⋄ L←3 ⋄ M←4
[2] →C↑L ⋄ R←R,'b' ⋄ R←R,÷K≠2
[3] →(~C)↓M ⋄ R←R,'d' ⋄ R←R,÷K≠3
[4] R←R,'f'
[5] ∇
      K←0
      SKIPTD 1
af
      SKIPTD 0
ab 1 d 1 f
      K←2
      SKIPTD 0
DOMAIN ERROR
SKIPTD[2] →C↑L ⋄ R←R,'b' ⋄ R←R,÷K≠2
|                               ^
      →
      K←3
      SKIPTD 0
DOMAIN ERROR
SKIPTD[3] →(~C)↓M ⋄ R←R,'d' ⋄ R←R,÷K≠3
|                                  ^
      →
      ∇R←LOOPTD N;I
[1] R←⍬ ⋄ I←0
[2] A:I←I+1 ⋄ →(I<N)↑A
[3] R←R,I ⋄ I←0
[4] B:I←I+1
[5] →(I≥N)↓B
[6] R←R,I
[7] ∇
      LOOPTD 3
3 3
      LOOPTD 0
1 1
      ⍝ Counts and targets of take and drop that go the general way
      ∇R←OTHERTD K;L;V;F
[1] R←⍬ ⋄ L←3 ⋄ V←,4 ⋄ F←5.0 ⋄ →(K=⍳11)/N1,N2,N3,N4,N5,N6,N7,N8,N9,N10,N11
[2] R←R,'two' ⋄ →0
[3] R←R,'three' ⋄ →0
[4] R←R,'four' ⋄ →0
[5] R←R,'five' ⋄ →0
[6] N1:→(,0)↓L
[7] N2:→2↑L
[8] N3:→¯1↓L
[9] N4:→1↑V
[10] N5:→1↑F
[11] N6:→1.0↑L
[12] N7:→'a'↑L
[13] N8:→0↓'a'
[14] N9:→1↓'a' ⋄ R←'empty' ⋄ →0
[15] N10:→(1 1⍴1)↑L
[16] N11:→2↓L
[17] R←R,'end'
[18] ∇
      OTHERTD¨⍳6
three three four four five three
      OTHERTD 7
DOMAIN ERROR
OTHERTD[12] N7:→'a'↑L
|                   ^
      →
      OTHERTD 8
DOMAIN ERROR
OTHERTD[13] N8:→0↓'a'
      →
      OTHERTD 9
empty
      OTHERTD 10
RANK ERROR
OTHERTD[15] N10:→(1 1⍴1)↑L
|                        ^
      →
      OTHERTD 11
end
      ⍝ A branch to the running line by take or drop restarts it
      ∇R←AROUNDTD;I
[1] I←0 ⋄ R←⍬
[2] TOP:I←I+1 ⋄ R←R,÷3-I ⋄ →0↓TOP
[3] ∇
      AROUNDTD
DOMAIN ERROR
AROUNDTD[2] TOP:I←I+1 ⋄ R←R,÷3-I ⋄ →0↓TOP
|                            ^
      I
3
      →
      ∇R←AROUNDT;I
[1] I←0 ⋄ R←⍬
[2] TOP:I←I+1 ⋄ R←R,÷3-I ⋄ →1↑TOP
[3] ∇
      AROUNDT
DOMAIN ERROR
AROUNDT[2] TOP:I←I+1 ⋄ R←R,÷3-I ⋄ →1↑TOP
|                           ^
      I
3
      →
      ⍝ Take and drop of one element that are not a branch
      (0↑L),⍴0↑L
0
      (1↑L),⍴1↑L
7 1
      (1↓L),⍴1↓L
0
      (0↓L),⍴0↓L
7 1
      

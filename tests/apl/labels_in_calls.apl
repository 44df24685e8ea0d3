CLEAR WS
      ⍝ Labels near the end of a long function called in a loop by a function with its own labels
      ∇R←LONG N
[1] A←0
[2] A←0
[3] A←0
[4] A←0
[5] A←0
[6] A←0
[7] A←0
[8] A←0
[9] A←0
[10] A←0
[11] A←0
[12] A←0
[13] A←0
[14] A←0
[15] A←0
[16] A←0
[17] A←0
[18] A←0
[19] A←0
[20] →(N>0)/MORE
[21] R←¯1 ⋄ →0
[22] MORE:R←N+(MORE×100)+END
[23] END:→0
[24] ∇
      ∇R←LOOP N;I
[1] R←⍬ ⋄ I←0
[2] TOP:I←I+1
[3] R←R,LONG I
[4] →(I<N)/TOP
[5] R←R,TOP
[6] ∇
      LOOP 4
2224 2225 2226 2227 2
      LONG 0
¯1
      ⎕IO←0
      LOOP 2
2224 2225 2
      ⎕IO←1
      ⍝ A label is a constant of the function: assigning it is refused
      ∇R←FIXED
[1] L:L←5
[2] R←L
[3] ∇
      FIXED
SYNTAX ERROR
FIXED[1] L:L←5
|           ^
      )RESET
      ⍝ Redefined with its labels moved, added and removed, a function sees the new line numbers
      ∇R←MOVE
[1] A:R←A
[2] B:R←R,B
[3] ∇
      MOVE
1 2
      ⎕FX 'R←MOVE' 'R←⍬' 'C:R←R,C' 'A:R←R,A' 'R←R,A+C'
MOVE
      MOVE
2 3 5
      B
VALUE ERROR
|      B
|      ^
      )ERASE MOVE
      ∇R←OTHER
[1] R←⍬
[2] R←R,2×Z
[3] Z:R←R,Z
[4] ∇
      OTHER
6 3
      LONG 1
2224
      

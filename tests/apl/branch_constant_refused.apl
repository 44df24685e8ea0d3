CLEAR WS
      ⍝ A branch to a constant that the quick road refuses (a fraction, a float, two elements, outside a function) is taken by the general branch: first statement and after ⋄
      ⎕FX 'R←F' 'R←1' '→2.5' 'R←2'
F
      F
DOMAIN ERROR
F[2] →2.5
      )RESET
      ⎕FX 'R←G' 'R←1 ⋄ →4 5' 'R←2' 'R←R,3 ⋄ →0.0' 'R←R,4'
G
      G
1 4
      ⎕FX 'R←H' 'R←1 ⋄ →1.5' 'R←2'
H
      H
DOMAIN ERROR
H[1] R←1 ⋄ →1.5
      )RESET
      ⎕FX 'R←K' '→3.0' 'R←1' 'R←2 ⋄ →¯1.0' 'R←3'
K
      K
2
      ⎕FX 'R←L' '→0 1' 'R←1'
L
      L
      →2.5
DOMAIN ERROR
|      →2.5
      'after' ⋄ →0 1
after
      

CLEAR WS
      ⍝ listings by kind, sorted, in columns of eight
      )FNS
      )NMS
      ZZ←1
      A←2
      B1←3
      DX←4
      LONGVARIABLENAME←5
      ∇F
[1] ∇
      ∇Z←(G OP)X
[1] Z←X
[2] ∇
      )FNS
F
      )VARS
A       B1      DX      LONGVARIABLENAME        ZZ
      )OPS
OP
      )NMS
A.2     B1.2    DX.2    F.3     LONGVARIABLENAME.2      OP.4    ZZ.2
      ⍝ a range: from the first name up to names that begin with the last
      )VARS B D
B1      DX
      )VARS B
B1      DX      LONGVARIABLENAME        ZZ
      )VARS C C
      )VARS B C D
INCORRECT COMMAND
      ⍝ a group holds each member once; GRP orders them by first letter
      )GROUP G ZZ A B1 A
      )GRPS
G
      )GRP G
A       B1      ZZ
      )GRP ZZ
      )GROUP A X
NOT GROUPED, NAME IN USE
      )NMS
A.2     B1.2    DX.2    F.3     G.5     LONGVARIABLENAME.2      OP.4    ZZ.2
      ⍝ erasing a group erases its members
      )ERASE G
      )NMS
DX.2    F.3     LONGVARIABLENAME.2      OP.4
      A←2
      )ERASE A NOSUCH
NOT FOUND: NOSUCH
      )VARS
DX      LONGVARIABLENAME
      ⍝ names held in a character variable, one per row, up to a blank
      L←2 2⍴'DXF '
      )ERASE (L)
      )NMS
L.2     LONGVARIABLENAME.2      OP.4
      V←'ZZ B1'
      )ERASE (V)
NOT FOUND: ZZ
      )VARS
L       LONGVARIABLENAME        V
      N←3
      )ERASE (N)
DOMAIN ERROR
      )ERASE (NOSUCH)
VALUE ERROR
      ⍝ a suspended function goes, its level damaged
      ∇H
[1] 1÷0
[2] ∇
      H
DOMAIN ERROR
H[1] 1÷0
|      ^
      )ERASE H L
SI DAMAGE
      )NMS
LONGVARIABLENAME.2      N.2     OP.4    V.2
      )SIC
      )ERASE H
NOT FOUND: H
      )FNS
      ⍝ a group may be made again, or removed by giving it no members
      )GROUP H N L
      )GROUP H N
      )GRP H
N
      )GROUP H
      )GRPS
      

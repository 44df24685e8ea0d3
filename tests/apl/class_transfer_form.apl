CLEAR WS
      ⍝ classes and object references have no transfer form: ⎕TF gives an empty vector for them in both forms
      ∇Shape {
{Shape}:
      Width←3
{Shape}:
      ∇R←Area
[1] R←Width*2
[2] ∇
{Shape}:
      ∇R←(F Twice) X
[1] R←F F X
[2] ∇
{Shape}:
      }
      S←⎕NEW 'Shape'
      (⍴1 ⎕TF 'Shape'),(⍴2 ⎕TF 'Shape'),(⍴1 ⎕TF 'S'),(⍴2 ⎕TF 'S'),⍴2 ⎕TF 'Shape.Area'
0 0 0 0 0
      ⍝ a form read over a class name is refused and the class kept
      (⍴1 ⎕TF 'NShape 0 5'),⍴2 ⎕TF 'Shape←5'
0 0
      Shape.Width
3
      ⍝ a variable holding a reference may be replaced by a form
      2 ⎕TF 'S←5'
S
      S
5
      ⍝ OUT lists the class and the reference as not copied and writes the rest; texts that end in blanks (as the clear workspace's ⎕PR) come back whole
      S←⎕NEW 'Shape'
      V←1 2 3
      T←'ends in blanks   '
      )OUT classes
NOT COPIED: Shape S
      )CLEAR
CLEAR WS
      )IN classes
      V
1 2 3
      ⍴T
17
      ⍴⎕PR
1
      Shape
VALUE ERROR
|      Shape
|      ^
      

      ⍝ a form goes when its last reference goes, while the function that made it still runs
      ⎕FX 'R←KIDS' 'R←↑⍴''#'' ⎕WI ''children'''
KIDS
      ⎕FX 'R←FORMS;F;G' 'R←KIDS' 'F←''⎕'' ⎕NEW ''Form'' ⋄ G←F ⋄ R←R,KIDS' 'F←0 ⋄ R←R,KIDS' 'G←0 ⋄ R←R,KIDS'
FORMS
      FORMS
0 1 1 0
      

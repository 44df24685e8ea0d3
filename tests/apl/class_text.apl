CLEAR WS
      ⍝ ⎕CR of a class: its definition text
      ∇Base {}
      ∇Shape: Base Hidden {
{Shape}:
      {Count←0}
{Shape}:
      Sides←←4
{Shape}:
      Empty
{Shape}:
      Origin←⎕NULL
{Shape}:
      Name←'s' (2 2⍴⍳4)
{Shape}:
      Hidden←'h'
{Shape}:
      ∇Shape N
[1] Sides←N
[2] ∇
{Shape}:
      ∇R←Area
[1] R←Sides*2
[2] ∇
{Shape}:
      }
      ⎕CR 'Shape'
Shape : Base; Hidden {
{Count←0}
Sides←←4
Origin
Name←('s') (2 2⍴1 2 3 4)
Hidden←'h'

Empty

∇Shape N
Sides←N
∇
∇R←Area
R←Sides*2
∇
}
      ⍴⎕CR 'Shape'
16 24
      1 ⎕CR 'Base'
Base {
}
      ⍴2 ⎕CR 'Shape'
16
      ⎕CR 'Nowhere'
      ⍴⎕CR 'Nowhere'
0 0
      )OFF

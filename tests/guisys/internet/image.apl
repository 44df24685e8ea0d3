      ⎕WI 'I' 'New' 'Image'
      'I' ⎕WI 'bitmap' (2 3⍴255 65280 16711680 0 16777215 8421504)
      'I' ⎕WI 'bitmap'
255    65280 16711680
  0 16777215  8421504
      'I' ⎕WI 'save' '{FOLDER}/small.png'
      ⍝ A FIFO, which a write would wait on, is refused at once (its name in
      ⍝ a variable, so that the report's line fits whatever the folder).
      PIPE←'{FOLDER}/pipe.png'
      'I' ⎕WI 'save' PIPE
DOMAIN ERROR
|      'I' ⎕WI 'save' PIPE
|          ^
      ⎕WI 'J' 'New' 'Image' ('scale' 5)
      'J' ⎕WI 'load' '{FOLDER}/small.png'
      'J' ⎕WI 'bitmapsize' 4 6
      'J' ⎕WI 'bitmap'
255 255    65280    65280 16711680 16711680
255 255    65280    65280 16711680 16711680
  0   0 16777215 16777215  8421504  8421504
  0   0 16777215 16777215  8421504  8421504
      'J' ⎕WI 'imagesize'
4 6
      'J' ⎕WI 'transform' 'flip'
      'J' ⎕WI 'transform' ('Crop' 2 1 0 0)
      'J' ⎕WI 'bitmapsize'
1 2
      'J' ⎕WI 'transform' ('Roll' 1 2 3)
DOMAIN ERROR
|      'J' ⎕WI 'transform'('Roll' 1 2 3)
|          ^
      'J' ⎕WI 'imageindex' 2
INDEX ERROR
|      'J' ⎕WI 'imageindex' 2
|          ^
      'J' ⎕WI 'setopacity' 1.5
DOMAIN ERROR
|      'J' ⎕WI 'setopacity' 1.5
|          ^
      'J' ⎕WI 'setopacity' 0.5 0.5
LENGTH ERROR
|      'J' ⎕WI 'setopacity' 0.5 0.5
|          ^
      'J' ⎕WI 'overlay' (('I' ⎕WI 'handle') 0 0)
      'J' ⎕WI 'format'
PNG
      'J' ⎕WI 'save' '{FOLDER}/small.png'
      'I' ⎕WI 'copy'
      ⎕WI 'K' 'New' 'Image'
      'K' ⎕WI 'paste'
      ('K' ⎕WI 'bitmap')≡'I' ⎕WI 'bitmap'
1
      'I' ⎕WI 'draw' (('pen' 1 0)('brush' 1 0)('rect' 0 1 2 2))
      'I' ⎕WI 'draw' (('pen' 1 16777215)('line' (2 2⍴1 1 1 2)))
      'I' ⎕WI 'bitmap'
255        0 0
  0 16777215 0
      'I' ⎕WI 'transform' 'flip'
      'I' ⎕WI 'bitmap'
  0 16777215 0
255        0 0
      ⍝ Sizes and offsets in the object's units: cells of 16 by 8 pixels.
      ⎕WI 'S' 'New' 'Image'
      'S' ⎕WI 'colorback' (0 0 255)
      'S' ⎕WI 'colorback'
16711680
      'S' ⎕WI 'colorback' (0 0 256)
DOMAIN ERROR
|      'S' ⎕WI 'colorback'(0 0 256)
|          ^
      'S' ⎕WI 'bitmapsize' 2 3
      ⍴B←'S' ⎕WI 'bitmap'
32 24
      ∧/16711680=,B
1
      'S' ⎕WI 'imagesize'
2 3
      'S' ⎕WI 'overlay' (('I' ⎕WI 'handle') 1 1)
      (('S' ⎕WI 'bitmap')[16+⍳2;8+⍳3])≡'I' ⎕WI 'bitmap'
1
      'S' ⎕WI 'scale' 5
      'S' ⎕WI 'imagesize'
32 24
      'S' ⎕WI 'bitmapsize' 4 6
      ⍴'S' ⎕WI 'bitmap'
4 6
      
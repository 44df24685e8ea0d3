CLEAR WS
      ⍝ a CONTINUE that cannot save says why, and the session goes on as it was
      A←⍳3
      )WSID KEEP
WAS CLEAR WS
      )HOST mkdir -p CONTINUE.aws/x

      )CONTINUE
IO ERROR: Is a directory
      )WSID
KEEP
      A
1 2 3
      ⍝ one that saves ends the session
      )HOST rm -r CONTINUE.aws

      )CONTINUE
~[-0-9/.:]+ [-0-9/.:]+ CONTINUE

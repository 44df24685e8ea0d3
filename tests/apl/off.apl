CLEAR WS
      )CLEAR
CLEAR WS
      )off

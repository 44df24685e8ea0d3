#!/usr/bin/env bash
# The array editor under a real X server: kovawin bound to a real engine
# makes a nested matrix, opens it with ⎕EDIT, selects a cell and saves a
# picture of the screen.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "N←3 4⍴'text' 42 (2 2⍴1 2 3 4) ¯1.25 'A' 'line one' (1 2 3 4 5) 7 (2 3⍴'abcdef') 0 1E20 'x'"
type_line "'made'"
wait_for '^made$'
type_line "⎕EDIT 'N'"
window_shown '"Edit CLEAR WS: N"'
e=$(xdotool search --name '^Edit CLEAR WS: N$' | head -1)
xdotool windowmove "$e" 300 60
xdotool windowsize "$e" 720 420
xdotool windowfocus "$e"
xdotool key Right Down
sleep 0.5
import -window root "$picture"
echo "saved $picture"

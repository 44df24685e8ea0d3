#!/usr/bin/env bash
# The array editor's Restructure dialog under a real X server: kovawin
# bound to a real engine opens a 200 by 30 matrix with ⎕EDIT, the dialog
# is opened by its button, and a picture of the screen is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "L←200 30⍴1 2 3 4 5 6"
type_line "'made'"
wait_for '^made$'
type_line "⎕EDIT 'L'"
window_shown '"Edit CLEAR WS: L"'
e=$(xdotool search --name '^Edit CLEAR WS: L$' | head -1)
xdotool windowmove "$e" 200 40
xdotool windowsize "$e" 820 520
xdotool windowfocus "$e"
sleep 0.3
# Alt+letter in the grid types an APL character, so the button is clicked.
xdotool mousemove --window "$e" 766 38 click 1
window_shown '"Change array type/shape"'
sleep 0.5
import -window root "$picture"
echo "saved $picture"

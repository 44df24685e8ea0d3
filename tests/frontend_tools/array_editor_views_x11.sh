#!/usr/bin/env bash
# The array editor in a real kovawin session under a real X server: )EDIT
# opens a numeric matrix in the grid, a typed cell is fixed with Ctrl+S and
# the session shows the new value; )EDIT on a character array of rank 3
# opens its first plane as text, a typed letter is fixed and shown.  A
# picture of the grid (current row and column headings blue) and one of
# the text view are saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the grid picture,
# the text view picture.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 grid_picture=$4 text_picture=$5
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

window_gone() {
    for _ in $(seq 200); do
        if ! xwininfo -root -tree | grep -q "$1"; then return 0; fi
        sleep 0.05
    done
    echo "still shown: $1"; exit 1
}
# Moves the editor titled $1 into view and gives it the focus.
place_editor() {
    local e
    e=$(xdotool search --name "^$1\$" | head -1)
    xdotool windowmove "$e" 300 60
    xdotool windowsize "$e" 640 400
    xdotool windowactivate --sync "$e" 2>/dev/null || xdotool windowfocus "$e"
    sleep 0.3
}

wait_for_session
type_line "X←2 3⍴1 2 3 4 5 6"
type_line ")EDIT X"
window_shown '"Edit CLEAR WS: X"'
place_editor 'Edit CLEAR WS: X'
xdotool key Right Down
xdotool type 42
xdotool key Return
sleep 0.3
import -window root "$grid_picture"
echo "saved $grid_picture"
xdotool key ctrl+s
sleep 1
type_line "X"
wait_for '^4 42 6$'
grep -q '^1  2 3$' <<<"$text" || { echo "no first row"; echo "$text"; exit 1; }

type_line "T←2 2 3⍴'abcdefghijkl'"
type_line ")EDIT T"
window_shown '"Edit CLEAR WS: T"'
place_editor 'Edit CLEAR WS: T'
xdotool type Q
sleep 0.3
import -window root "$text_picture"
echo "saved $text_picture"
xdotool key ctrl+s
sleep 1
type_line "T[1;1;],'/',T[2;2;]"
wait_for '^Qab/jkl$'
echo "transcript done"

#!/usr/bin/env bash
# A method of a class in the function editor under a real X server:
# kovawin bound to a real engine loads a workspace with the class Shape;
# ⎕EDIT 'Shape.Area' typed in the session opens the method, whose lines
# use a member of the class and a Class.member name; the Attributes menu
# is opened on its Scope group, and a picture of the screen is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/session_text.sh"

printf '%s\n' "∇Shape {" "Width←3" "{Count←0}" "∇R←Area;S ⍝ the area" "S←'square'" "R←Width×Shape.Width" \
    "Count←Count+Shape.None" "∇" "}" ")SAVE $work/shapes" |
    "$engine" -stdin -stdout -preferences /dev/null >"$work/save.log" 2>&1
start_bound_session

wait_for_session
xdotool key End
xdotool type ")LOAD $work/shapes"
xdotool key Return
wait_for 'SAVED'
xdotool key End
type_text "⎕EDIT 'Shape.Area'"
xdotool key Return
window_shown '"Edit .*Shape.Area'
editor=$(xdotool search --name 'Shape.Area' | head -1)
xdotool windowmove "$editor" 20 40 windowsize "$editor" 640 360
sleep 0.5
# The menu bar's last title, then its first group (the APL keyboard takes
# Alt with a letter for its own characters).
xdotool mousemove 280 48 click 1
sleep 0.4
xdotool mousemove 300 70
sleep 0.6
import -window root "$picture"
echo "saved $picture"

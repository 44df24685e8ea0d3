#!/usr/bin/env bash
# The instance editor under a real X server: a workspace with a vector of
# two instances of a class is loaded into kovawin bound to a real engine;
# ⎕EDIT opens the vector, Edit Instance opens its first instance, whose
# instance property is chosen in the member tree, and a picture of the
# screen is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

printf '%s\n' "∇Point {" "x←3 4" "Label←'origin'" "{Count←2}" "Fixed←←7" "}" "A←⎕NEW 'Point'" "B←⎕NEW 'Point'" \
    "A.x←1.5 2 ¯4" "R←A B ⎕NULL" ")SAVE $work/points" |
    "$engine" -stdin -stdout -preferences /dev/null >"$work/save.log" 2>&1
start_bound_session

wait_for_session
type_line ")LOAD $work/points"
wait_for 'SAVED'
type_line "⎕EDIT 'R'"
window_shown '"Edit .*: R"'
e=$(xdotool search --name '^Edit .*: R$' | head -1)
xdotool windowmove "$e" 20 40
xdotool windowsize "$e" 640 380
xdotool windowfocus "$e"
sleep 0.3
# Edit Instance, the last button of the Selected Element group, at the
# window's bottom right (the grid's first cell, the first instance, is
# the current one).
xdotool mousemove 591 365 click 1
window_shown 'Instance of Point'
i=$(xdotool search --name 'Instance of Point' | head -1)
xdotool windowmove "$i" 360 300
xdotool windowsize "$i" $(xdotool getwindowgeometry "$i" | sed -n "s/.*Geometry: \([0-9]*\)x.*/\1/p") 360
xdotool windowfocus "$i"
sleep 0.3
# The tree's fifth row: Classwide Properties, Count, Instance Properties,
# Label, x.
xdotool mousemove 406 391 click 1
sleep 0.6
import -window root "$picture"
echo "saved $picture"

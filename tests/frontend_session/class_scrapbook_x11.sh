#!/usr/bin/env bash
# The class editor and the scrapbook under a real X server: kovawin bound
# to a real engine loads a workspace with the classes Base and Shape;
# ⎕EDIT 'Shape' typed in the session opens the class editor, showing the
# summary, and a picture is saved; then the editor's Tools menu opens the
# scrapbook, whose search strip is opened and a search run, and a second
# picture is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the two pictures.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 class_picture=$4 scrapbook_picture=$5
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/session_text.sh"

printf '%s\n' "∇Base {" "Size←1" "∇R←Twice" "R←2×Size" "∇" "}" "∇Shape: Base {" "Width←3" "{Count←0}" \
    "∇Shape" "Width←4" "∇" "∇R←Area ⍝ the area" "R←Width×Width" "∇" "∇Grow N" "Width←Width+N" "∇" "}" \
    ")SAVE $work/shapes" |
    "$engine" -stdin -stdout -preferences /dev/null >"$work/save.log" 2>&1
start_bound_session

wait_for_session
xdotool key End
xdotool type ")LOAD $work/shapes"
xdotool key Return
wait_for 'SAVED'
xdotool key End
type_text "⎕EDIT 'Shape'"
xdotool key Return
window_shown '"Edit .*Class Shape'
editor=$(xdotool search --name 'Class Shape' | head -1)
xdotool windowmove "$editor" 20 40 windowsize "$editor" 700 420
sleep 0.8
import -window root "$class_picture"
echo "saved $class_picture"

# The editor's Tools menu (the menu bar's third title), then its sixth
# item, Scrapbook (after Workspace Explorer, Control Browser, Preferences,
# Keyboard Layout and Compare).
eval "$(xdotool getwindowgeometry --shell "$editor")"
xdotool mousemove $((X + 95)) $((Y + 10)) click 1
sleep 0.5
xdotool key Down Down Down Down Down Down Return
window_shown '"Kova Scrapbook"'
book=$(xdotool search --name 'Kova Scrapbook' | head -1)
xdotool windowmove "$book" 0 0 windowsize "$book" 919 665
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$book")"
# The search strip's twist below the pages, then a search for "vector".
xdotool mousemove $((X + 30)) $((Y + HEIGHT - 33)) click 1
sleep 0.5
xdotool type vector
xdotool key Return
sleep 0.8
import -window root "$scrapbook_picture"
echo "saved $scrapbook_picture"

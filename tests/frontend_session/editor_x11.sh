#!/usr/bin/env bash
# The function editor under a real X server: kovawin bound to a real engine
# loads a workspace whose F has control structures, a comment, a string, a
# label and a stop on line 3; ⎕EDIT 'F' typed in the session opens the
# editor, and a picture of the screen is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/session_text.sh"

printf '%s\n' "⎕FX 'Z←L F R;I;T ⍝ sums and counts' 'Z←0 ⍝ the total' ':For I :In ⍳R' ':If 0=2|I' 'Z←Z+L×I' ':Else' 'T←''odd'',⍕I' ':EndIf' ':EndFor' 'DONE: ⎕←Z' '→0'" \
    "3 ⎕STOP 'F'" "TOTAL←0" ")SAVE $work/coloured" | "$engine" -stdin -stdout -preferences /dev/null >"$work/save.log" 2>&1
start_bound_session

wait_for_session
xdotool key End
xdotool type ")LOAD $work/coloured"
xdotool key Return
wait_for 'SAVED'
xdotool key End
type_text "⎕EDIT 'F'"
xdotool key Return
window_shown '"Edit '
editor=$(xdotool search --name '^Edit ' | head -1)
xdotool windowmove "$editor" 20 40 windowsize "$editor" 700 420
sleep 0.5
import -window root "$picture"
echo "saved $picture"

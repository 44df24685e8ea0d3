#!/usr/bin/env bash
# The debugger under a real X server: kovawin bound to a real engine loads
# a workspace whose F calls G calls H, H fails on its second line, the
# stopped dialog is answered Yes, the debugger opens on the three-deep
# stack, and a picture of the screen is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/session_text.sh"

printf '%s\n' "⎕FX ,¨'F' 'G'" "⎕FX (,'G') 'A←1' 'H'" "⎕FX (,'H') 'B←2' 'B÷0' 'B←3' 'B←4'" \
    ")SAVE $work/deep" | "$engine" -stdin -stdout -preferences /dev/null >"$work/save.log" 2>&1
start_bound_session

wait_for_session
xdotool key End
xdotool type ")LOAD $work/deep"
xdotool key Return
wait_for 'SAVED'
xdotool key End
xdotool type 'F'
xdotool key Return
window_shown '"APL Stopped"'
# Without a window manager a click gives the dialog the focus; Enter
# answers Yes.
stopped=$(xdotool search --name '^APL Stopped$' | head -1)
xdotool mousemove --window "$stopped" 5 5 click 1
sleep 0.3
xdotool key Return
window_shown '"Debug '
debug=$(xdotool search --name '^Debug ' | head -1)
xdotool windowmove "$debug" 20 40 windowsize "$debug" 760 480
sleep 0.5
import -window root "$picture"
echo "saved $picture"

#!/usr/bin/env bash
# The symbol palette's keys under a real X server: the menu key opens the
# palette over the session, the arrow keys move its selection, Ctrl+Enter
# types the selected symbol, a digit goes on to the session, and Enter
# closes the palette and runs the line.  The palette is saved as a picture
# while open.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/session_text.sh"
rm -f "$picture"
: >"$work/preferences"
start_bound_session

wait_for_session
xdotool search --name 'Session 1' windowfocus --sync
xdotool key End
xdotool type '6'
xdotool key Menu
for _ in $(seq 100); do
    if xwininfo -root -tree | grep -q '"QuickSym"'; then break; fi
    sleep 0.05
done
xwininfo -root -tree | grep -q '"QuickSym"' || { echo "no palette"; cat "$work/kovawin.log"; exit 1; }
xdotool key Right Right Right
xdotool key ctrl+Return
xdotool type '2'
sleep 0.3
import -window root "$picture"
echo "saved $picture"
xdotool key Return
wait_for '^3$'

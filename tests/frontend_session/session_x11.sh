#!/usr/bin/env bash
# The main road under a real X server: kovawin bound to a real engine, ⍳5
# typed on the APL keyboard (Alt+I in the unified layout) and a line that
# fails, the session text read back through the clipboard, and a picture of
# the screen saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/session_text.sh"

start_bound_session

# The session window is shown once the banner is there.
wait_for_session
xdotool key End
xdotool key alt+i
xdotool type 5
xdotool key Return
wait_for '^1 2 3 4 5$'
grep -q '^      ⍳5$' <<<"$text" || { echo "the typed line is not in the session:"; echo "$text"; exit 1; }
# An error report, for the picture to show it in the error colour.
xdotool key End
xdotool type '1 2+1 2 3'
xdotool key Return
wait_for '^LENGTH ERROR$'
xdotool key End
sleep 0.2
import -window root "$picture"
echo "$text"
echo "saved $picture"

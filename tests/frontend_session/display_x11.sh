#!/usr/bin/env bash
# The variable display window under a real X server: kovawin bound to a
# real engine makes a matrix and a nested vector, opens their display
# windows from the Edit menu with the name selected, and saves a picture of
# the screen.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/session_text.sh"

start_bound_session

# Selects the name typed on the session's input line and opens its
# display window from the Edit menu.
display_name() {
    xdotool search --name 'Session 1' windowfocus
    xdotool key End
    xdotool type "$1"
    # Alt with a letter types an APL symbol: the menu bar opens with F10.
    xdotool key shift+Home F10 Right v
    window_shown "\"Display CLEAR WS:$1\""
    xdotool search --name 'Session 1' windowfocus
    xdotool key End shift+Home BackSpace
}

wait_for_session
type_line "M←4 6⍴10 20 30 40 50 60 70 80 90"
type_line "N←1 'ab' (2 2⍴5 6 7 8) 'text'"
type_line "'made'"
wait_for '^made$'
display_name M
m=$(xdotool search --name '^Display CLEAR WS:M$' | head -1)
xdotool windowmove "$m" 420 40
display_name N
n=$(xdotool search --name '^Display CLEAR WS:N$' | head -1)
xdotool windowmove "$n" 420 420
sleep 0.5
import -window root "$picture"
echo "saved $picture"

#!/usr/bin/env bash
# The tree control under a real X server: kovawin bound to a real engine
# builds a form with a tree filled from an APL node list; a real double
# click on a node selects and expands it, a click on one of its children
# selects that; ⎕WE runs the onSelChange handler, whose value is read
# back; a picture of the form is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "V←0"
type_line "N←6 3⍴0 1 'Fruit' 0 2 'Apple' 0 2 'Pear' 0 3 'Conference' 0 1 'Vegetables' 0 2 'Leek'"
type_line "⎕WI 'F' 'New' 'Form' ('scale' 5) ('caption' 'Trees') ('size' 260 300)"
type_line "⎕WI 'F.T' 'New' 'Tree' ('where' 10 10 230 270) ('style' 12) ('list' N) ('onSelChange' 'V←''F.T'' ⎕WI ''value''')"
type_line "'F.T' ⎕WI 'setinfo' 'highlightbold' 5 1"
type_line "'F.T' ⎕WI 'count'"
wait_for '^6 6$'
type_line "'WL',⍕,'F.T' ⎕WI 'getinfo' 'wherelabel' 1"
wait_for '^WL'
read -r y x h w <<<"$(grep '^WL' <<<"$text" | tail -1 | sed 's/^WL//; s/¯/-/g')"
# The form opens when the session first waits for events.
type_line "⍴⎕WE 0"
for _ in $(seq 200); do
    if xwininfo -root -tree | grep -q '"Trees"'; then break; fi
    sleep 0.05
done
sleep 0.3
form=$(xdotool search --name '^Trees$' | head -1)
xdotool windowfocus "$form"
# The tree's client area begins inside its one-pixel frame, at 10 10.
xdotool mousemove --window "$form" $((11 + x + w / 2)) $((11 + y + h / 2)) click --repeat 2 --delay 80 1
sleep 0.3
type_line "'E',⍕,'F.T' ⎕WI 'getinfo' 'expanded' 1"
wait_for '^E1$'
type_line "⍴⎕WE 0"
type_line "V"
wait_for '^1$'
type_line "'WP',⍕,'F.T' ⎕WI 'getinfo' 'wherelabel' 3"
wait_for '^WP'
read -r y x h w <<<"$(grep '^WP' <<<"$text" | tail -1 | sed 's/^WP//; s/¯/-/g')"
xdotool windowfocus "$form"
xdotool mousemove --window "$form" $((11 + x + w / 2)) $((11 + y + h / 2)) click 1
sleep 0.5
import -window root "$picture"
type_line "⍴⎕WE 0"
type_line "'V',⍕V"
wait_for '^V3$'
type_line "'F.T' ⎕WI 'findnode' 'select'"
wait_for '^3$'
echo "$text"
echo "saved $picture"

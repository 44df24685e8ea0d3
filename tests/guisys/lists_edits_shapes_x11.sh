#!/usr/bin/env bash
# The list, combo, edit and decorative classes under a real X server:
# kovawin bound to a real engine builds a form with a list, a combo, an
# edit field, shapes, a bevel, an icon and a frame from APL lines; a real
# click and key presses choose list items and type into the edit and the
# combo; ⎕WE runs the handlers, whose counts and values are read back; a
# picture of the form is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "LC←LV←EC←CC←0"
type_line "⎕WI 'F' 'New' 'Form' ('scale' 5) ('caption' 'Controls') ('size' 260 420)"
type_line "⎕WI 'F.L' 'New' 'List' ('where' 10 10 110 130) ('list' (3 6⍴'Apple Pear  Cherry')) ('onClick' 'LC←LC+1') ('onChange' 'LV←''F.L'' ⎕WI ''value''')"
type_line "⎕WI 'F.C' 'New' 'Combo' ('where' 10 160 24 120) ('list' (2 4⍴'Red Blue')) ('onChange' 'CC←CC+1')"
type_line "⎕WI 'F.E' 'New' 'Edit' ('where' 44 160 70 250) ('style' 36) ('text' 'typed:') ('onChange' 'EC←EC+1')"
type_line "⎕WI 'F.A' 'New' 'Arc' ('where' 130 10 100 100) ('colour' 255) ('filled' 1) ('angle' 0 90)"
type_line "⎕WI 'F.O' 'New' 'Arc' ('where' 130 10 100 100) ('pensize' 2)"
type_line "⎕WI 'F.R' 'New' 'Rectangle' ('where' 130 120 60 80) ('colour' 16711680) ('pensize' 3)"
type_line "⎕WI 'F.Q' 'New' 'RoundRect' ('where' 200 120 50 80) ('colour' 32768) ('filled' 1) ('rounding' 20)"
type_line "⎕WI 'F.N' 'New' 'Line' ('where' 240 210 ¯100 60) ('pensize' 2)"
type_line "⎕WI 'F.G' 'New' 'Frame' ('where' 130 280 120 130) ('caption' 'Frame')"
type_line "⎕WI 'F.G.B' 'New' 'Bevel' ('where' 25 10 40 50) ('style' 9)"
type_line "⎕WI 'F.G.I' 'New' 'Icon' ('where' 25 70 40 40) ('icon' 2)"
type_line "'F.N' ⎕WI 'where'"
wait_for '^240 210 ¯100 60$'
type_line "'F.C' ⎕WI 'value' 2"
type_line "'F.C' ⎕WI 'text'"
wait_for '^Blue$'
type_line "⍴⎕WE 0"
for _ in $(seq 200); do
    if xwininfo -root -tree | grep -q '"Controls"'; then break; fi
    sleep 0.05
done
sleep 0.3
form=$(xdotool search --name '^Controls$' | head -1)
xdotool windowfocus "$form"
# The first item by a click, the second by the Down key.
xdotool mousemove --window "$form" 40 18 click 1
sleep 0.2
xdotool key Down
sleep 0.2
# Two characters typed at the end of the edit field's text, one into the
# combo's.
xdotool mousemove --window "$form" 380 52 click 1
sleep 0.2
xdotool key ctrl+End
xdotool type xy
xdotool mousemove --window "$form" 250 22 click 1
sleep 0.2
xdotool key End
xdotool type z
sleep 0.5
import -window root "$picture"
# Each ⎕WE 0 runs one waiting handler: seven are queued.
for _ in $(seq 8); do type_line "⍴⎕WE 0"; done
type_line "LC,LV,EC,CC"
wait_for '^2 2 2 1$'
type_line "'F.E' ⎕WI 'text'"
wait_for '^typed:xy$'
type_line "'F.C' ⎕WI 'text'"
wait_for '^Bluez$'
type_line "'F.L' ⎕WI 'list'"
wait_for '^Cherry$'
echo "$text"
echo "saved $picture"

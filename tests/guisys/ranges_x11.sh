#!/usr/bin/env bash
# The range controls under a real X server: kovawin bound to a real engine
# builds a form with scroll bars, track bars, progress bars and a spinner
# from APL lines; a real click on the spinner's up arrow raises onChange,
# which ⎕WE runs, and a picture of the form is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "SPUN←0"
type_line "⎕WI 'F' 'New' 'Form' ('scale' 5) ('caption' 'Ranges') ('size' 260 400)"
type_line "⎕WI 'F.H' 'New' 'Scroll' ('where' 10 10 18 300) ('value' 30 100 10 0)"
type_line "⎕WI 'F.V' 'New' 'Scroll' ('where' 10 360 230 18) ('value' 70 100 10 0)"
type_line "⎕WI 'F.T' 'New' 'Trackbar' ('style' 5) ('where' 40 10 50 300) ('tickinterval' 10) ('value' 40) ('selection' 20 60)"
type_line "⎕WI 'F.U' 'New' 'Trackbar' ('style' 4) ('where' 100 10 140 50) ('ticks' 25 50 75) ('value' 75) ('sliderlen' 12)"
type_line "⎕WI 'F.G' 'New' 'Progress' ('where' 110 80 20 230) ('value' 35)"
type_line "⎕WI 'F.W' 'New' 'Progress' ('style' 2) ('where' 140 80 100 20) ('value' 60)"
type_line "⎕WI 'F.P' 'New' 'Spinner' ('where' 150 150 40 24) ('range' 0 10) ('onChange' 'SPUN←''F.P'' ⎕WI ''value''')"
type_line "'F.G' ⎕WI 'stepit'"
type_line "⍴⎕WE 0"
for _ in $(seq 200); do
    if xwininfo -root -tree | grep -q '"Ranges"'; then break; fi
    sleep 0.05
done
sleep 0.3
type_line "'values' ,⍕('F.H' ⎕WI 'value')('F.T' ⎕WI 'style')('F.G' ⎕WI 'value')"
wait_for '^values30 100 10 0 0  37  45 100 10 0$'
form=$(xdotool search --name '^Ranges$' | head -1)
# The up arrow is the spinner's top half.
xdotool mousemove --window "$form" 162 158 click 1
import -window root "$picture"
for _ in 1 2 3; do type_line "⍴⎕WE 0"; done
type_line "'spun' ,⍕SPUN"
wait_for '^spun1$'
echo "$text"
echo "saved $picture"

#!/usr/bin/env bash
# The Grid class under a real X server: kovawin bound to a real engine
# builds a form with a grid of 1000 by 10 numbers from APL lines, with
# headings, formats and colours; a real click and typed keys change a
# cell; ⎕WE runs the change handler, whose record of the event and the
# cell's new value are read back; a picture of the form is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "R←+\\1000⍴1"
type_line "C←+\\10⍴1"
type_line "M←0.5+1000 10⍴+\\10000⍴1"
type_line "CH←0⍴0"
type_line "⎕WI 'F' 'New' 'Form' ('scale' 5) ('caption' 'Grid') ('size' 320 560)"
type_line "⎕WI 'F.G' 'New' 'Grid' ('where' 10 10 300 540) ('rows' 1000) ('cols' 10) ('onChange' 'CH←CH,⎕EV[6 7 8]')"
type_line "'F.G' ⎕WI 'value' R C M"
type_line "'F.G' ⎕WI 'text' ¯1 C (1 10⍴'ABCDEFGHIJ')"
type_line "'F.G' ⎕WI 'value' R ¯1 R"
type_line "'F.G' ⎕WI 'format' 1 2 '0.00'"
type_line "'F.G' ⎕WI 'format' 1 3 '#,##0.0'"
type_line "'F.G' ⎕WI 'colorback' 3 C 65535"
type_line "'F.G' ⎕WI 'colortext' 4 C 255"
type_line "'F.G' ⎕WI 'fontstyle' 5 C 3"
type_line "'F.G' ⎕WI 'text' 1 2"
wait_for '2\.50'
type_line "'F.G' ⎕WI 'rows'"
wait_for '^1000$'
type_line "⍴⎕WE 0"
for _ in $(seq 200); do
    if xwininfo -root -tree | grep -q '"Grid"'; then break; fi
    sleep 0.05
done
sleep 0.3
form=$(xdotool search --name '^Grid$' | head -1)
xdotool windowfocus "$form"
# Data cell (2, 2): past the heading column and row, 64 by 24 pixels each.
xdotool mousemove --window "$form" 171 71 click 1
sleep 0.3
xdotool key ctrl+a
xdotool type 99.25
xdotool key Return
sleep 0.5
import -window root "$picture"
for _ in $(seq 3); do type_line "⍴⎕WE 0"; done
type_line "CH"
wait_for '^2 2 1$'
type_line "'F.G' ⎕WI 'value' 2 2"
wait_for '99\.25'
echo "$text"
echo "saved $picture"

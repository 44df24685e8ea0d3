#!/usr/bin/env bash
# The everyday controls under a real X server: kovawin bound to a real
# engine builds a form with a menu bar, radio buttons, a label, a check box
# and a cancel button from APL lines; real clicks and keys choose a radio
# button, tick the box, press Esc, choose a submenu item with the keyboard
# and an item by its shortcut, and ⎕WE runs the handlers, which record the
# events.  A message box is answered by keys while ⎕WI waits for it.  A
# picture of the form with its menu open is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "MENUS←0⍴RADIO←CHECKS←0"
type_line "⎕WI 'F' 'New' 'Form' ('scale' 5) ('caption' 'Controls') ('size' 220 300) ('onMenu' 'MENUS←MENUS,⎕EV[6 7]')"
type_line "⎕WI 'F.File' 'New' 'Menu' ('caption' 'File')"
type_line "⎕WI 'F.File.Open' 'New' 'Menu'"
type_line "⎕WI 'F.File.Save' 'New' 'Menu' ('shortcut' 's') ('onClick' 'SAVED←⎕WSELF')"
type_line "⎕WI 'F.File.Recent' 'New' 'Menu'"
type_line "⎕WI 'F.File.Recent.One' 'New' 'Menu'"
type_line "⎕WI 'F.File.Recent.Two' 'New' 'Menu' ('onClick' 'TWO←⎕WSELF')"
type_line "⎕WI 'F.Edit' 'New' 'Menu'"
type_line "⎕WI 'F.A' 'New' 'Radio' ('where' 40 20 24 100)"
type_line "⎕WI 'F.B' 'New' 'Radio' ('where' 70 20 24 100) ('onClick' 'RADIO←⎕WSELF')"
type_line "⎕WI 'F.C' 'New' 'Radio' ('where' 100 20 24 100)"
type_line "⎕WI 'F.L' 'New' 'Label' ('where' 40 150) ('caption' 'Second group')"
type_line "⎕WI 'F.D' 'New' 'Radio' ('where' 70 150 24 100)"
type_line "⎕WI 'F.E' 'New' 'Radio' ('where' 100 150 24 100)"
type_line "⎕WI 'F.K' 'New' 'Check' ('where' 140 20 24 120) ('onClick' 'CHECKS←''F.K'' ⎕WI ''value''')"
type_line "⎕WI 'F.Q' 'New' 'Button' ('where' 175 180 30 90) ('caption' 'Cancel') ('style' 2) ('onClick' 'QUIT←⎕WSELF')"
type_line "⍴⎕WE 0"
for _ in $(seq 200); do
    if xwininfo -root -tree | grep -q '"Controls"'; then break; fi
    sleep 0.05
done
sleep 0.3
type_line "'checked' ,⍕('F.A' ⎕WI 'value')('F.B' ⎕WI 'value')('F.D' ⎕WI 'value')('F.E' ⎕WI 'value')"
wait_for '^checked1 0 1 0$'
form=$(xdotool search --name '^Controls$' | head -1)
# A click on B, on the check box, then Esc in the form.
xdotool mousemove --window "$form" 40 82 click 1
xdotool mousemove --window "$form" 40 152 click 1
xdotool windowfocus "$form"
xdotool key Escape
# Ctrl+S chooses Save; the File menu opens by a click and the keys go down
# to Recent, into its submenu and to Two, which Return chooses.
xdotool key ctrl+s
xdotool mousemove --window "$form" 18 10 click 1
sleep 0.3
xdotool key Down Down Down Right
sleep 0.3
xdotool key Down
sleep 0.3
import -window root "$picture"
xdotool key Return
for _ in 1 2 3 4 5 6 7 8; do type_line "⍴⎕WE 0"; done
type_line "'radio' ,RADIO"
wait_for '^radioF\.B$'
type_line "'values' ,⍕('F.A' ⎕WI 'value')('F.B' ⎕WI 'value')('F.D' ⎕WI 'value')"
wait_for '^values0 1 1$'
type_line "'check' CHECKS QUIT SAVED TWO"
wait_for '^check *1 *F\.Q *F\.File\.Save *F\.File\.Recent\.Two$'
type_line "'menus' ,⍕MENUS"
wait_for '^menus1 2 1 302$'
# A message box: Yes, No with No the default; Shift+Tab and Space press Yes.
type_line "⎕WI 'M' 'New' 'MsgBox' ('caption' 'Question') ('text' 'Save changes?') ('style' 3) ('default' 2)"
type_line "ANSWER←'M' ⎕WI 'show'"
for _ in $(seq 200); do
    if xwininfo -root -tree | grep -q '"Question"'; then break; fi
    sleep 0.05
done
sleep 0.3
box=$(xdotool search --name '^Question$' | head -1)
xdotool windowfocus "$box"
xdotool key shift+Tab space
type_line "'answer' ANSWER"
wait_for '^answer 6$'
echo "$text"
echo "saved $picture"

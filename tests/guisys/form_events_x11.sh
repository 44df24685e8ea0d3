#!/usr/bin/env bash
# The GUI system's main road under a real X server: kovawin bound to a real
# engine makes a form and a button from APL lines (the form opens at the
# prompt, the keyboard staying with the session), the button is pressed by
# a real click, ⎕WE runs its handler (which keeps ⎕WSELF and ⎕EV), ⎕WE 0
# returns at once, an attention ends ⎕WE ¯1, and a picture of the screen
# with the form is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "⎕WI 'F' 'New' 'Form' ('scale' 5) ('caption' 'Hello') ('size' 120 260)"
# The form opens at the prompt, without ⎕WE, and leaves the keyboard with
# the session: a line typed without focusing the session again reaches it.
window_shown '"Hello"'
type_text "'F' ⎕WI 'caption'"
xdotool key Return
wait_for '^Hello$'
focused=$(xdotool getwindowfocus getwindowname)
case $focused in
    *'Session 1'*) ;;
    *) echo "the keyboard went to: $focused"; exit 1 ;;
esac
type_line "'F' ⎕WI 'opened'"
wait_for '^1$'
type_line "⎕WI 'F.B' 'New' 'Button' ('caption' 'Press me') ('where' 40 60) ('onClick' 'CLICKED←⎕WSELF ⎕EV')"
type_line "'F.B' ⎕WI 'tie'"
wait_for '^10000$'
type_line "⎕WE 'F'"
# The button's middle is clicked once the form shows.
for _ in $(seq 200); do
    if xwininfo -root -tree | grep -q '"Hello"'; then break; fi
    sleep 0.05
done
sleep 0.3
import -window root "$picture"
form=$(xdotool search --name '^Hello$' | head -1)
xdotool mousemove --window "$form" 100 52 click 1
type_line "CLICKED"
wait_for '^F\.B  10000 24 [0-9]* [0-9]* [0-9]* 0 0 0 0$'
type_line "⍴⎕WE 0"
wait_for '^0$'
type_line "⎕WE ¯1"
# The attention is pressed until the wait has ended (an attention pressed
# before the line reached the interpreter is spent at its prompt): the
# empty result shows as an empty line under the typed one.
for _ in $(seq 40); do
    xdotool key ctrl+Break
    sleep 0.25
    if session_text | grep -A1 '^      ⎕WE ¯1$' | tail -1 | grep -q '^$'; then break; fi
done
type_line "'after' ,⍕⍴⎕WSELF"
wait_for '^after0$'
echo "$text"
echo "saved $picture"

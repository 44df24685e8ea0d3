#!/usr/bin/env bash
# The visible objects' members under a real X server: kovawin bound to a
# real engine builds a form with an aligned, an anchored and a styled child
# from APL lines, resizes the form from APL and reads the children's
# geometry back, moves the window as a user would (one onMove, no
# onResize), and saves a picture of the form.  The members that list what
# a class has and what was set, and the System object's clipboard, version
# and custom pointers, are read through the same session.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "MOVES←RESIZES←0"
type_line "⎕WI 'F' 'New' 'Form' ('scale' 5) ('caption' 'Bases') ('size' 200 320) ('onMove' 'MOVES←MOVES+1') ('onResize' 'RESIZES←RESIZES+1')"
type_line "⎕WI 'F.T' 'New' 'Button' ('caption' 'Top') ('size' 30 10) ('align' 1)"
type_line "⎕WI 'F.R' 'New' 'Button' ('caption' 'Corner') ('where' 150 220 30 80) ('anchors' 0 0 1 1)"
type_line "⎕WI 'F.B' 'New' 'Button' ('caption' 'Bold') ('where' 50 20 40 140) ('font' ('' 18 5)) ('colour' 255 65535)"
type_line "'F.R' ⎕WI 'scale' 1"
type_line "'F.R' ⎕WI 'size'"
wait_for '^1\.875 10$'
type_line "⍴⎕WE 0"
for _ in $(seq 200); do
    if xwininfo -root -tree | grep -q '"Bases"'; then break; fi
    sleep 0.05
done
type_line "'F' ⎕WI 'size' 260 400"
type_line "'F.R' ⎕WI 'where'"
wait_for '^210 300 30 80$'
type_line "'F.T' ⎕WI 'where'"
wait_for '^0 0 30 400$'
type_line "'F.B' ⎕WI 'font'"
wait_for ' 18 5 '
# The APL resize settles into one onResize, run here.
sleep 1
type_line "⍴⎕WE 0"
type_line "'resized' RESIZES"
wait_for '^resized 1$'
sleep 0.3
import -window root "$picture"
form=$(xdotool search --name '^Bases$' | head -1)
xdotool windowmove "$form" 40 60
sleep 1
type_line "⍴⎕WE 0"
type_line "⍴⎕WE 0"
type_line "'moved' MOVES RESIZES"
wait_for '^moved 1 1$'
type_line "'F' ⎕WI 'where'"
# In the System object's character cells: 60 40 260 400 pixels.
wait_for '^3.75 5 16.25 50$'
type_line "'F' ⎕WI 'events'"
wait_for ' onMove '
type_line "S←'F.R' ⎕WI 'state'"
type_line "⍴S"
wait_for '^4 2$'
type_line "S[4;]"
wait_for 'anchors  *0 0 1 1'
type_line "'#' ⎕WI 'text' ('one',(⎕UCS 13),'two')"
type_line "⍴'#' ⎕WI 'text'"
wait_for '^7$'
type_line "⍴'#' ⎕WI 'version'"
wait_for '^5$'
type_line "'#' ⎕WI 'loadpointer' (100 0 1 (2 2⍴1 0 0 1) (2 2⍴1))"
type_line "'#' ⎕WI 'pointer' 100"
type_line "'pointer' ('#' ⎕WI 'pointer')"
wait_for '^pointer 100$'
type_line "'#' ⎕WI 'pointer' 0"
echo "$text"
echo "saved $picture"

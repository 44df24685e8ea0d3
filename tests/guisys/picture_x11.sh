#!/usr/bin/env bash
# The Picture class under a real X server: kovawin bound to a real engine
# builds a form with a picture from APL lines, fills it with a bitmap
# matrix, draws on it with 'draw' commands, and saves a picture of the
# screen.  An APL child task is opened from the same session, runs a line
# and reports it with its task id.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "⎕WI 'F' 'New' 'Form' ('scale' 5) ('caption' 'Picture') ('size' 240 360)"
type_line "⎕WI 'F.P' 'New' 'Picture' ('scale' 5) ('where' 10 10 200 320) ('border' 1)"
type_line "'F.P' ⎕WI 'bitmap' (120 200⍴(40⍴65535),(40⍴16777215),(40⍴255),(40⍴16777215),(40⍴65280))"
type_line "'F.P' ⎕WI 'draw' (('pen' 1 0 3) ('brush' 1 16711680) ('rect' 130 20 50 80) ('circle' 100 250 40))"
type_line "'F.P' ⎕WI 'bitmapsize'"
wait_for '^120 200$'
type_line "⍴⎕WE 0"
for _ in $(seq 200); do
    if xwininfo -root -tree | grep -q '"Picture"'; then break; fi
    sleep 0.05
done
sleep 0.5
import -window root "$picture"
type_line "E←''"
type_line "⎕WI 'C' 'New' 'APL' ('onReady' 'E←E,⎕EV') ('onExecute' 'E←E,⎕EV') ('visible' 0)"
type_line "'C' ⎕WI 'open'"
type_line "⍴⎕WE 60"
type_line "'C' ⎕WI 'execute' '2+3'"
type_line "⍴⎕WE 60"
# The second event's id and first argument: onExecute, the child's id.
type_line "'run',E[11 15]=44,'C' ⎕WI 'taskid'"
wait_for '^run 1 1$'
type_line "'C' ⎕WI 'Delete'"
echo "$text"
echo "saved $picture"

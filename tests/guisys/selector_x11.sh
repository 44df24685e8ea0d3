#!/usr/bin/env bash
# The Selector and the Splitter under a real X server: kovawin bound to a
# real engine builds a form with three pages from APL lines, one of them
# split by a Splitter between two lists.  The program moves to the second
# page (its onShow runs), a real click on the first tab moves back (its
# onShow and the selector's onChange run), and a real drag of the splitter
# widens the left list (its onChange runs).  A picture of the form is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "CHG←0"
type_line "MOVED←0"
type_line "SHOWN←0"
type_line "⎕WI 'F' 'New' 'Form' ('scale' 5) ('caption' 'Tabs') ('size' 300 460)"
type_line "⎕WI 'F.S' 'New' 'Selector' ('where' 10 10 280 440) ('onChange' 'CHG←CHG+1')"
type_line "⎕WI 'F.S.A' 'New' 'Page' ('caption' 'Names') ('onShow' 'SHOWN←SHOWN,1')"
type_line "⎕WI 'F.S.B' 'New' 'Page' ('caption' 'Values') ('onShow' 'SHOWN←SHOWN,2')"
type_line "⎕WI 'F.S.C' 'New' 'Page' ('caption' 'Notes')"
type_line "⎕WI 'F.S.A.L' 'New' 'List' ('list' (3 7⍴'alpha  bravo  charlie')) ('size' 100 120) ('align' 2)"
type_line "⎕WI 'F.S.A.SP' 'New' 'Splitter' ('onChange' 'MOVED←MOVED+1')"
type_line "⎕WI 'F.S.A.R' 'New' 'List' ('list' (2 5⍴'rightside ')) ('align' ¯1)"
type_line "⎕WI 'F.S.B.T' 'New' 'Trackbar' ('style' 1) ('where' 20 20 40 300) ('value' 60)"
type_line "'F.S' ⎕WI 'value' 2"
type_line "⍴⎕WE 0"
for _ in $(seq 200); do
    if xwininfo -root -tree | grep -q '"Tabs"'; then break; fi
    sleep 0.05
done
sleep 0.3
type_line "'state' ,⍕('F.S' ⎕WI 'value')(SHOWN)(CHG)"
wait_for '^state2  0 2  0$'

# The first tab, a little inside the tab bar's top left corner.
type_line "'tab' ,⍕'F.S' ⎕WI 'clienttoscreen' 12 20"
wait_for '^tab[0-9]* [0-9]*$'
read -r y x <<<"$(grep '^tab' <<<"$text" | tail -1 | sed 's/^tab//')"
xdotool mousemove "$x" "$y" click 1
for _ in 1 2 3; do type_line "⍴⎕WE 0"; done
type_line "'back' ,⍕('F.S' ⎕WI 'value')(SHOWN)(CHG)"
wait_for '^back1  0 2 1  1$'

# The splitter stands right of the left list; drag it 60 pixels on.
type_line "'bar' ,⍕'F.S.A.SP' ⎕WI 'clienttoscreen' 40 1"
wait_for '^bar[0-9]* [0-9]*$'
read -r y x <<<"$(grep '^bar' <<<"$text" | tail -1 | sed 's/^bar//')"
xdotool mousemove "$x" "$y" mousedown 1
xdotool mousemove "$((x + 30))" "$y"
xdotool mousemove "$((x + 60))" "$y" mouseup 1
for _ in 1 2 3; do type_line "⍴⎕WE 0"; done
type_line "'width' ,⍕MOVED,('F.S.A.L' ⎕WI 'size')[2]"
wait_for '^width1 180$'
import -window root "$picture"
echo "$text"
echo "saved $picture"

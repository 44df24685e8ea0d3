#!/usr/bin/env bash
# The rich-edit control under a real X server: kovawin bound to a real
# engine builds a form with a rich-edit control from APL lines, fills it
# with formatted rich text (a centred bold title, bold, italic, underlined
# and coloured words, bullets, tab stops, APL characters), formats a word
# through the selection's members, reads the text and rich text back, and
# a picture of the form is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "⎕WI 'F' 'New' 'Form' ('scale' 5) ('caption' 'Rich text') ('size' 260 460)"
type_line "⎕WI 'F.R' 'New' 'RichEdit' ('where' 10 10 240 440)"
type_line "H←'{\\rtf1{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green0\\blue200;}\\pard\\qc{\\b\\fs32 Quarterly report}\\par'"
type_line "B←'\\pard Plain, {\\b bold}, {\\i italic}, {\\ul underlined}, \\cf1 red\\cf0  and \\cf2 blue\\cf0 .\\par'"
type_line "L←'\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\''b7}}first point\\par\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\''b7}}second point\\par'"
type_line "T←'\\pard\\tx2000\\tx3600 Name\\tab Qty\\tab Price\\par\\pard\\qr APL \\u9075?\\u9076? caf\\''e9}'"
type_line "'F.R' ⎕WI 'rtf' (H,B,L,T)"
type_line "'F.R' ⎕WI 'selection' 10 6"
type_line "'F.R' ⎕WI 'selcolor' 0 128 0"
type_line "'F.R' ⎕WI 'selstyle' ¯1 1"
type_line "'F.R' ⎕WI 'selection' 0 0"
type_line "⍴⎕WE 0"
for _ in $(seq 200); do
    if xwininfo -root -tree | grep -q '"Rich text"'; then break; fi
    sleep 0.05
done
type_line "'lines',⍕'F.R' ⎕WI 'linecount'"
wait_for '^lines6$'
type_line "'F.R' ⎕WI 'text'"
wait_for '^Name.*Qty.*Price$'
type_line "'F.R' ⎕WI 'rtf'"
wait_for '^{\\rtf1\\ansi'
# The form in front of the session window for the picture.
form=$(xdotool search --name '^Rich text$' | head -1)
xdotool windowraise "$form"
sleep 0.5
import -window root "$picture"
echo "$text"
echo "saved $picture"

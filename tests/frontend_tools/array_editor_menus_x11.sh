#!/usr/bin/env bash
# The array editor's menus under a real X server: the File menu of a
# character array shown as text is pictured, then a 2 by 2 matrix opened
# with ⎕EDIT is copied with Ctrl+C and pasted with Ctrl+V at its last cell,
# which grows it to 3 by 3; pictures of the File, Edit, Tools and Help menus
# are taken, and the fix with Ctrl+S reaches the workspace.
# Arguments: kovawin, kova64_server, the clipboard reader, the File menu
# picture, the Edit menu picture, the Tools menu picture, the Help menu
# picture, the character array's File menu picture.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 file_picture=$4 edit_picture=$5 tools_picture=$6 help_picture=$7
text_file_picture=$8
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "T←'alpha',(⎕UCS 13),'bravo'"
type_line "⎕EDIT 'T'"
window_shown '"Edit CLEAR WS: T"'
t=$(xdotool search --name '^Edit CLEAR WS: T$' | head -1)
xdotool windowmove "$t" 300 60
xdotool windowsize "$t" 620 400
xdotool windowfocus "$t"
sleep 0.3
xdotool key F10
sleep 0.5
import -window root "$text_file_picture"
echo "saved $text_file_picture"
xdotool key Escape
sleep 0.2
xdotool key Escape ctrl+w
sleep 0.5
xdotool search --name 'Session 1' windowfocus
type_line "M←2 2⍴1 2 3 4"
type_line "⎕EDIT 'M'"
window_shown '"Edit CLEAR WS: M"'
e=$(xdotool search --name '^Edit CLEAR WS: M$' | head -1)
xdotool windowmove "$e" 300 60
xdotool windowsize "$e" 620 400
xdotool windowfocus "$e"
sleep 0.3
xdotool key shift+Right shift+Down ctrl+c
sleep 0.5
xdotool key Left Right ctrl+v
sleep 0.5
xdotool key F10
sleep 0.5
import -window root "$file_picture"
echo "saved $file_picture"
xdotool key Right
sleep 0.5
import -window root "$edit_picture"
echo "saved $edit_picture"
xdotool key Right
sleep 0.5
import -window root "$tools_picture"
echo "saved $tools_picture"
xdotool key Right Right
sleep 0.5
import -window root "$help_picture"
echo "saved $help_picture"
xdotool key Escape
sleep 0.2
xdotool key Escape ctrl+s
sleep 0.5
xdotool search --name 'Session 1' windowfocus
type_line "⍴M"
wait_for '^3 3$'
type_line "M[3;]"
wait_for '^0 3 4$'

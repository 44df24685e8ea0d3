#!/usr/bin/env bash
# The editing services under a real X server: the find dialog opened with
# Ctrl+F over the session and a word found with it, then the context menu
# of a variable's name opened from the keyboard, and its value copied and
# typed back by Paste as Array.  Three pictures are saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the find picture,
# the menu picture, the Edit menu picture.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 find_picture=$4 menu_picture=$5 paste_picture=$6
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/session_text.sh"

# The menu key opens the name menu here, not the symbol palette.
mkdir -p "$work"
echo '*menu_key_quicksym: 0' > "$work/preferences"
start_bound_session

wait_for_session
xdotool key End
type_text 'total←1 2 3'
xdotool key Return
xdotool key End
xdotool type '+/total'
xdotool key Return
wait_for '^6$'

# Ctrl+F opens the dialog; the search text typed and Enter finds it.  The
# window is given the input focus first: without a window manager nothing
# else makes it the active window, which shortcuts need.
xdotool search --name 'Session 1' windowfocus --sync
xdotool key End
xdotool key ctrl+f
for _ in $(seq 100); do
    if xwininfo -root -tree | grep -q '"Find"'; then break; fi
    sleep 0.05
done
xwininfo -root -tree | grep -q '"Find"' || { echo "no find dialog"; cat "$work/kovawin.log"; exit 1; }
xdotool type 'total'
xdotool key Return
sleep 0.3
import -window root "$find_picture"
echo "saved $find_picture"

# The dialog closes; the menu key on the found name opens its menu.
xdotool key Escape
sleep 0.2
xdotool search --name 'Session 1' windowfocus
sleep 0.2
xdotool key Menu
for _ in $(seq 100); do
    if xwininfo -root -tree | grep -qi 'popup\|menu'; then break; fi
    sleep 0.05
done
sleep 0.5
import -window root "$menu_picture"
echo "saved $menu_picture"

# Copy Data to Clipboard (the fourth item for a variable), then
# "copy←" and Edit > Paste as Array type the array back as an expression;
# the line gives the same array.  The Edit menu is the third picture.  The
# session is read through the clipboard only after the paste.
xdotool key Down Down Down Down Return
sleep 1
xdotool search --name 'Session 1' windowfocus
xdotool key ctrl+End
type_text 'copy←'
xdotool key F10
sleep 0.3
xdotool key Right
sleep 0.5
import -window root "$paste_picture"
echo "saved $paste_picture"
xdotool key y
sleep 0.3
xdotool key Return
type_line 'copy-total'
wait_for '^0 0 0$'
grep -q 'copy←1 2 3' <<<"$text" || { echo "no pasted expression"; echo "$text"; exit 1; }

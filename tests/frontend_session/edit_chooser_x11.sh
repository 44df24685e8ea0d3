#!/usr/bin/env bash
# The edit chooser driven from the keyboard under a real X server: Ctrl+E
# on an empty session line opens "Edit Select"; the arrow keys and Space
# choose two functions, whose names fill the name box, and Return opens an
# editor on each (the APL keyboard leaves Space and Return to the list).
# Then Tab and Down choose the variables, Tab reaches the name box, a typed
# name and Return open it.  Last the class kind with a name not in use:
# the Create New Class dialog asks for its parent, the class editor opens
# on the new class, and a method made there (Ctrl+M) is saved in the
# class.  A picture of the chooser with its two names chosen is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/session_text.sh"

printf '%s\n' "⎕FX 'R←ADD X' 'R←X+1'" "⎕FX 'R←TWICE X' 'R←2×X'" "NOTE←2 4⍴'abcdefgh'" ")SAVE $work/chosen" |
    "$engine" -stdin -stdout -preferences /dev/null >"$work/save.log" 2>&1
start_bound_session

window_gone() {
    for _ in $(seq 200); do
        if ! xwininfo -root -tree | grep -q "$1"; then return 0; fi
        sleep 0.05
    done
    echo "window still shown: $1"; exit 1
}

wait_for_session
type_line ")LOAD $work/chosen"
wait_for 'SAVED'

# Ctrl+E with no name under the caret: the chooser.
xdotool key End ctrl+e
window_shown '"Edit Select"'
chooser=$(xdotool search --name '^Edit Select$' | head -1)
xdotool windowfocus --sync "$chooser"
# The worker fills the list just after the chooser shows.
sleep 1
# The list has the focus, its first name current: Space chooses ADD, Down
# and Space choose TWICE.
xdotool key space Down space
sleep 0.3
import -window root "$picture"
xdotool key Return
window_gone '"Edit Select"'
window_shown ': ADD"'
window_shown ': TWICE"'

# The kinds by Tab and the arrow keys, then the name box by Tab.
xdotool search --name 'Session 1' windowfocus --sync
xdotool key End ctrl+e
window_shown '"Edit Select"'
chooser=$(xdotool search --name '^Edit Select$' | head -1)
xdotool windowfocus --sync "$chooser"
xdotool key Tab Down Tab
xdotool type NOTE
xdotool key Return
window_gone '"Edit Select"'
window_shown ': NOTE"'

# The kinds by Tab and two Downs (Class), a new name, Return: the class is
# made with no parent (the first row) and its editor opens.
xdotool search --name 'Session 1' windowfocus --sync
xdotool key End ctrl+e
window_shown '"Edit Select"'
chooser=$(xdotool search --name '^Edit Select$' | head -1)
xdotool windowfocus --sync "$chooser"
xdotool key Tab Down Down Tab
xdotool type Kite
xdotool key Return
window_gone '"Edit Select"'
window_shown '"Create New Class"'
xdotool windowfocus --sync "$(xdotool search --name '^Create New Class$' | head -1)"
xdotool key Return
window_shown '"Edit .*: Class Kite"'
editor=$(xdotool search --name 'Class Kite$' | head -1)
xdotool windowfocus --sync "$editor"
xdotool key ctrl+m
window_shown '"Create new method"'
xdotool windowfocus --sync "$(xdotool search --name '^Create new method$' | head -1)"
xdotool type Fly
xdotool key Return
window_gone '"Create new method"'
type_line "Kite.⎕NL 3"
wait_for '^Fly *$'
echo "saved $picture"

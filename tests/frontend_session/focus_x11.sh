#!/usr/bin/env bash
# The windows the program opens while the user types leave the keyboard in
# the session, under a real X server: the debugger at an error stop, the
# profiler window, forms made by a running function and a child session
# each show, and the line typed next (without giving the session the
# keyboard again) reaches the session.  Lines typed ahead while the
# function runs reach it too.  A picture of the screen is saved at the end.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/session_text.sh"

# An error stop opens the debugger.
echo '*function_error_action: 1' >"$work/preferences"
start_bound_session
wait_for_session
type_line "⎕FX 'ERR' 'X←1 2+1 2 3'"
type_line "⎕FX 'MAIN' 'X←+/1 2 3'"
type_line "⎕FX 'FORMS' '''G'' ⎕WI ''New'' ''Form'' (''caption'' ''Made G'')' '''H'' ⎕WI ''New'' ''Form'' (''caption'' ''Made H'')'"
wait_for 'FORMS'

# Typed into whatever has the keyboard: the session, unless a window took it.
typed() {
    type_text "$1"
    xdotool key Return
}
# Waits until the session's last line is the prompt after the line given.
prompt_after() {
    local deadline=$((SECONDS + 20))
    until session_text | grep -Pzq "\Q$1\E\n {6}\s*\z"; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "no prompt after: $1"; session_text; exit 1; }
        sleep 0.05
    done
}
still_in_session() {
    local focused
    focused=$(xdotool getwindowfocus getwindowname)
    case $focused in
        *'Session 1'*) ;;
        *) echo "the keyboard went to: $focused ($1)"; exit 1 ;;
    esac
}

typed "ERR"
window_shown '"Debug '
still_in_session debugger
typed "1000+1"
wait_for '^1001$'

typed "⎕PROFILE 'on'"
typed "MAIN"
typed "⎕PROFILE 'show'"
window_shown '"Kova Performance Profile'
still_in_session profiler
# The window shows before the line ends; what is typed before the prompt
# comes back is type-ahead, which the forms below test.
prompt_after "⎕PROFILE 'show'"
typed "2000+2"
wait_for '^2002$'

# The first form opens while the function runs (the second is made), the
# second at the prompt; the line after is typed while the function runs.
typed "FORMS"
typed "3000+3"
window_shown '"Made G"'
window_shown '"Made H"'
wait_for '^3003$'
still_in_session forms

typed "⎕WI 'C' 'New' 'APL'"
typed "'C' ⎕WI 'open'"
window_shown 'Session 2:'
still_in_session 'child session'
typed "4000+4"
wait_for '^4004$'
still_in_session 'child session'

import -window root "$picture"
echo "saved $picture"

#!/usr/bin/env bash
# The start workspace under a real X server: kovawin started with -loadws
# opens its session in that workspace (loaded silently, its latent
# expression run, no banner), the title naming it, Ctrl+S saving it and
# Save As offering its name; a workspace saved under a path, which has no
# extension, is found by that path.  One whose file cannot be read is
# reported in the error box and the program ends.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/session_text.sh"

# The workspace, saved by a terminal session of the engine.
printf '%s\n' '∇START' "'started in the demo workspace'" '∇' 'V←⍳4' "⎕LX←'START'" \
    ")SAVE '$work/demo'" | "$engine" -preferences /dev/null -stdin -stdout >/dev/null
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$engine" -port "$port" -stay_alive -preferences /dev/null >/dev/null 2>&1 &
pids+=($!)

"$kovawin" -preferences "$work/preferences" -desktop "$work/desktop" -port "$port" -loadws "$work/demo" \
    >"$work/kovawin.log" 2>&1 &
pids+=($!)
window_shown 'Session 1'
wait_for '^started in the demo workspace$'
for shown in 'WS Size' 'CLEAR WS'; do
    if grep -q "$shown" <<<"$text"; then echo "the session shows $shown:"; echo "$text"; exit 1; fi
done
type_line '⍴V'
wait_for '^4$'
window_shown 'Session 1: demo"'
xdotool search --name 'Session 1' windowfocus
xdotool key ctrl+s
wait_for "^[0-9].* $work/demo\$"
# The APL keyboard takes Alt+F: the menu is opened by a click on it.
xdotool mousemove --window "$(xdotool search --name 'Session 1: demo' | head -1)" 20 8 click 1
sleep 0.3
xdotool key a
window_shown 'Save As'
sleep 0.2
import -window root "$picture"
offered=$(session_text)
xdotool key Escape
if [ "$offered" != demo ]; then echo "Save As offers '$offered'"; exit 1; fi
echo "$text"
echo "saved $picture"

# A workspace that is not there: the box, then the end of the program.
"$kovawin" -preferences "$work/preferences" -desktop "$work/desktop" -port "$port" -loadws "$work/missing" \
    >"$work/kovawin.log" 2>&1 &
missing=$!
pids+=($missing)
window_shown '"Kova Error"'
import -window root "${picture%.png}_missing.png"
xdotool search --name 'Kova Error' windowfocus
xdotool key Return
wait "$missing"
echo "the start without its workspace ended"

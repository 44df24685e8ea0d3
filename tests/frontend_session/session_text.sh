# Sourced by the X11 session tests after x11_server.sh: reading the session
# window's text through the clipboard ($reader prints it) and waiting for a
# line in it.  `wait_for PATTERN` leaves the text read last in $text; when
# the pattern does not show within twenty seconds by the clock (each read
# takes longer on a loaded machine) it prints the session and kovawin's log
# and ends the test, well within the test's own time limit.
session_text() {
    xdotool key ctrl+a ctrl+c
    "$reader"
}
wait_for() {
    local deadline=$((SECONDS + 20))
    while :; do
        text=$(session_text)
        if grep -q "$1" <<<"$text"; then return 0; fi
        [ "$SECONDS" -lt "$deadline" ] || break
        sleep 0.05
    done
    echo "not in the session: $1"
    session_text
    cat "$work/kovawin.log"
    exit 1
}
# Types a text into the window that has the focus.  The APL characters go
# as the APL keyboard's Alt keys: typing a character that has no key in the
# X server's map makes xdotool bind one for a moment, and on a loaded
# machine the window may read the key after the binding is gone, losing the
# character.
type_text() {
    local LC_ALL=C.UTF-8
    local text=$1 run="" ch key code i
    for ((i = 0; i < ${#text}; i++)); do
        ch=${text:i:1}
        case $ch in
            ←) key=alt+bracketleft ;;
            ⎕) key=alt+l ;;
            ⍴) key=alt+r ;;
            ¯) key=alt+2 ;;
            ⍕) key=alt+apostrophe ;;
            *)
                printf -v code '%d' "'$ch"
                if ((code > 127)); then echo "type_text: no key for $ch" >&2; exit 1; fi
                run+=$ch
                continue
                ;;
        esac
        if [ -n "$run" ]; then xdotool type "$run"; run=""; fi
        xdotool key "$key"
    done
    if [ -n "$run" ]; then xdotool type "$run"; fi
}
# Waits for the session window to be mapped and its banner to be written.
wait_for_session() {
    for _ in $(seq 200); do
        if xwininfo -root -tree | grep -q 'Session 1'; then break; fi
        sleep 0.05
    done
    wait_for 'WS Size'
}
# Starts an engine on a free loopback port and kovawin bound to it
# (`port` keeps the port; both processes join `pids`); further arguments
# go to kovawin.
start_bound_session() {
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    "$engine" -port "$port" -stay_alive -preferences /dev/null >/dev/null 2>&1 &
    pids+=($!)
    "$kovawin" -preferences "$work/preferences" -desktop "$work/desktop" -port "$port" "$@" >"$work/kovawin.log" 2>&1 &
    pids+=($!)
}
# Types a line into the session window, which takes the focus first.
type_line() {
    xdotool search --name 'Session 1' windowfocus
    xdotool key End
    type_text "$1"
    xdotool key Return
}
# Waits up to twenty seconds by the clock for a window whose line in the
# window tree matches `$1`; else shows the tree and kovawin's log and fails.
window_shown() {
    local deadline=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if xwininfo -root -tree | grep -q "$1"; then return 0; fi
        sleep 0.05
    done
    echo "no window $1"; xwininfo -root -tree; cat "$work/kovawin.log"; exit 1
}

# Sourced by the tests that run kovawin under a real X server: a work folder
# and a list of processes, both cleaned up on exit, and an Xvfb server on a
# display it chooses itself, exported as DISPLAY.  The programs get a
# preference folder of their own in the work folder, so that nothing in the
# user's own (a log-on secret, say) changes what the test sees, and a data
# folder there (the default workspace library), so that what they save
# never lands among the user's files.
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
export KOVA_TEST_CONFIG_HOME=$XDG_CONFIG_HOME
export XDG_DATA_HOME=$work/data
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
# Qt and the sound client make their runtime folder in the temporary
# folder when none is set; this one goes with the work folder.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The X server chooses a free display and writes its number.  It is told
# not to reset when its last client leaves: the check below is such a
# client, and a program connecting while the server resets is refused
# ("could not connect to display"), which Qt answers by ending it.  A server
# on the way out elsewhere on the machine can take the new server's socket
# file with it when both had the same number, so a server that takes no
# connection is replaced by another.
x_server_answers() {
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
for attempt in 1 2 3; do
    rm -f "$work/display"
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    read -r -t 10 display <"$work/display"
    export DISPLAY=:$display
    if x_server_answers; then break; fi
    echo "no X server answers at $DISPLAY (attempt $attempt)" >&2
    cat "$work/xvfb.log" >&2
    kill "${pids[-1]}" 2>/dev/null || true
    test "$attempt" -lt 3
done
unset QT_QPA_PLATFORM

# Sourced by the tests that run kovawin under a real X server: a work folder
# and a list of processes, both cleaned up on exit, and an Xvfb server on a
# display it chooses itself, exported as DISPLAY.
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The X server chooses a free display and writes its number.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 display <"$work/display"
export DISPLAY=:$display
unset QT_QPA_PLATFORM

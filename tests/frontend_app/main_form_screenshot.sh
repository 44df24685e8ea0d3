#!/usr/bin/env bash
# Runs kovawin bound to a real engine under a real X server and saves a
# picture of the screen while the main form is shown.
# Arguments: kovawin, kova64_server, the picture file to write.
set -euo pipefail
kovawin=$1 engine=$2 picture=$3
source "$(dirname "$0")/../x11_server.sh"

# A port where nothing answers.
port=
for candidate in $(shuf -i 20000-60000 -n 50); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
test -n "$port"
"$engine" -port "$port" -stay_alive -preferences /dev/null >/dev/null 2>&1 &
pids+=($!)
"$kovawin" -preferences "$work/preferences" -port "$port" >"$work/kovawin.log" 2>&1 &
pids+=($!)

# Wait for the main form's window (its title is "Kova") to be shown and
# drawn: the picture of the screen then holds more than the empty screen's
# one colour.
for _ in $(seq 200); do
    if xwininfo -name Kova 2>/dev/null | grep -q IsViewable; then
        import -window root "$picture"
        colours=$(identify -format %k "$picture")
        if [ "$colours" -gt 100 ]; then
            echo "saved $picture ($colours colours)"
            exit 0
        fi
    fi
    sleep 0.05
done
echo "the main form was not shown"
cat "$work/kovawin.log"
exit 1

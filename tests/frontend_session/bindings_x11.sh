#!/usr/bin/env bash
# The three bindings of a session under a real X server, each started with no
# preference file from an installation folder that holds kovawin, the engine
# and the interpreter library: the interpreter in kovawin's own process (the
# default), a local engine that kovawin starts (default_apl 1), and an engine
# given by -port.  In each, 2+2 typed at the prompt shows 4; closing the
# window (File > Close Session) ends the session and kovawin, and the engine kovawin
# started ends with it.  A picture of the in-process session is saved.
# Arguments: kovawin, kova64_server, libkovacore.so, the clipboard reader,
# the picture file.
set -euo pipefail
kovawin=$1 engine=$2 library=$3 reader=$4 picture=$5
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/session_text.sh"

install=$work/kova
mkdir -p "$install"
ln "$kovawin" "$install/kovawin" 2>/dev/null || cp "$kovawin" "$install/kovawin"
ln "$engine" "$install/kova64_server" 2>/dev/null || cp "$engine" "$install/kova64_server"
ln "$library" "$install/libkovacore.so" 2>/dev/null || cp "$library" "$install/libkovacore.so"

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
# Whether a listener answers on the port (a status enquiry, which starts no
# task).
answers() {
    (
        exec 3<>"/dev/tcp/127.0.0.1/$1" || exit 1
        read -r -t 5 -n 6 greeting <&3 || exit 1
        printf ENQ >&3
    ) 2>/dev/null
}

# One session: its binding's options, and whether to take the picture.
run_session() {
    local name=$1 shot=$2
    shift 2
    export HOME=$work/home-$name XDG_CONFIG_HOME= XDG_DATA_HOME=
    mkdir -p "$HOME"
    "$install/kovawin" "$@" >"$work/kovawin.log" 2>&1 &
    local pid=$!
    pids+=($pid)
    wait_for_session
    xdotool key End
    xdotool type '2+2'
    xdotool key Return
    wait_for '^4$'
    grep -q '^      2+2$' <<<"$text" || { echo "$name: the typed line is not in the session:"; echo "$text"; exit 1; }
    if [ "$shot" = yes ]; then
        xdotool key End
        sleep 0.2
        import -window root "$picture"
        echo "saved $picture"
    fi
    # File > Close Session: the File menu opened by a click on its title
    # (with no window manager the window is never active, so shortcuts do
    # not reach it), then its accelerator.
    eval "$(xdotool search --name 'Session 1' getwindowgeometry --shell)"
    xdotool mousemove $((X + 20)) $((Y + 8)) click 1
    sleep 0.5
    xdotool key i
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then echo "$name: kovawin runs on after its window was closed"; exit 1; fi
    wait "$pid" || { echo "$name: kovawin ended with $?"; exit 1; }
    echo "$name: 2+2 gave 4, closing ended kovawin"
}

run_session in_process yes
port=$(free_port)
run_session local_engine no -xrm "*default_apl: 1" -xrm "*port: $port"
for _ in $(seq 200); do answers "$port" || break; sleep 0.05; done
if answers "$port"; then echo "the engine kovawin started runs on"; exit 1; fi
port=$(free_port)
"$engine" -port "$port" -preferences /dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do answers "$port" && break; sleep 0.05; done
run_session port no -port "$port"

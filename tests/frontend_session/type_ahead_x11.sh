#!/usr/bin/env bash
# Typing ahead under a real X server: a line is typed while ⎕DL 0.5 runs,
# starting at moments around the prompt's arrival, so that some of it is
# held while the line runs and the rest typed at the prompt.  Each typed
# line must stand whole after its prompt and be run once.
# Arguments: kovawin, kova64_server, the clipboard reader.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/session_text.sh"

start_bound_session
wait_for_session
offsets=(0.45 0.48 0.5 0.52 0.55)
n=0
for offset in "${offsets[@]}"; do
    n=$((n + 1))
    type_line "⎕DL 0.5"
    sleep "$offset"
    xdotool type --delay 10 "1+1+1+1+1+$n"
    xdotool key Return
    wait_for "^$((5 + n))\$"
done
for n in $(seq ${#offsets[@]}); do
    if ! grep -q "^      1+1+1+1+1+$n\$" <<<"$text"; then
        echo "typed line $n not kept whole after its prompt"
        echo "$text"
        exit 1
    fi
done
echo "typed ahead ${#offsets[@]} lines whole"

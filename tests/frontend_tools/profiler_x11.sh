#!/usr/bin/env bash
# The profiler window under a real X server: kovawin bound to a real engine
# profiles a small recursive workspace, opens the window with ⎕PROFILE
# 'show', turns to the function chart's page and saves a picture of it.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
# Only a few APL characters have keys here: the branch line is made with
# ⎕UCS (→ and ≤).
type_line "⎕FX 'R←F N' 'R←N' ((⎕UCS 8594 40),'N',(⎕UCS 8804),'1)/0') 'R←N+F N-1'"
type_line "⎕FX 'R←G N' 'R←⍴⍕N⍴1.5'"
type_line "⎕FX 'R←H N' 'R←⍴⍕N⍴2'"
type_line "⎕FX 'R←MAIN' 'R←F 20' 'R←R+G 20000' 'R←R+G 10' 'R←R,H 5000'"
type_line "⎕PROFILE 'on'"
type_line "MAIN"
type_line "⎕PROFILE 'show'"
# The profiler window takes the focus when it opens: nothing more is typed
# until it is there, or the keys would be split between the two windows.
window_shown '"Kova Performance Profile 1: CLEAR WS"'
w=$(xdotool search --name '^Kova Performance Profile 1: CLEAR WS$' | head -1)
xdotool windowmove "$w" 0 0
xdotool windowfocus "$w"
sleep 0.3
# The tab bar takes Ctrl+Tab from any page: the fifth page is the function chart.
xdotool key ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
sleep 0.8
import -window root "$picture"
echo "saved $picture"

#!/usr/bin/env bash
# ⎕WE of an object reference under a real X server: kovawin bound to a
# real engine makes a form with ⎕NEW, ⎕WE F waits until the user resizes
# the form, which runs its handler, and so does the dyadic form after
# emptying the queue; ⎕WE of a reference whose form was deleted on the
# front end, or whose object the interpreter let go, returns at once with
# an empty vector; members written in capitals reach the form, and the
# System object's reset is served.  A picture of the screen with the form is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the picture file.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 picture=$4
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

start_bound_session

wait_for_session
type_line "F←'⎕' ⎕NEW 'Form'"
type_line "F.caption←'Waited'"
window_shown '"Waited"'
form=$(xdotool search --name '^Waited$' | head -1)
# Each resize the handler sees adds the length of ⎕WSELF, the form's name
# "sysobj_1".  Member names go to the GUI system in lower case, whatever
# case they are written in.
type_line "F.onResize←'N←N+⍴⎕WSELF'"
type_line "N←0"
# A resize while ⎕WE F waits runs the handler in its place.
type_line "⎕WE F"
sleep 0.5
xdotool windowsize "$form" 300 200
type_line "'one',N"
wait_for '^one 8$'
import -window root "$picture"

# The dyadic form empties the queue first: a resize made before it is
# dropped, the next one is the event it takes, and nothing is left for
# ⎕WE 0.
xdotool windowsize "$form" 320 210
sleep 1
type_line "1 ⎕WE F"
sleep 0.5
xdotool windowsize "$form" 340 220
type_line "⍴⎕WE 0"
type_line "'two',N"
wait_for '^two 16$'

# The front end's form deleted under the reference: nothing to wait for.
type_line "G←'⎕' ⎕NEW 'Form'"
type_line "G.Delete"
type_line "'gone',⍴⎕WE G"
wait_for '^gone 0$'
# The interpreter's own objects let go: the reference names none.
type_line "'⎕' ⎕SETUP 'reset'"
type_line "'reset',⍴⎕WE F"
wait_for '^reset 0$'
type_line "'both',⍴1 ⎕WE F"
wait_for '^both 0$'
# The reset reached the System object, which answered it.
if grep -q 'LOGICAL UNIT NOT FOUND' <<<"$text"; then
    echo "the reset of the System object was not served" >&2
    exit 1
fi
echo "$text"
echo "saved $picture"

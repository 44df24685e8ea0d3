#!/usr/bin/env bash
# Drawing and charts from APL lines under a real X server: a form drawn on
# with 'draw' (its SVG read back), a Chart with two Series on it (members,
# errors, the chart saved in each form and the SVG file parsed), and
# ⎕CHART opening quick-chart windows (options, one window per id, a failed
# request leaving its window).  A picture of each is saved.
# Arguments: kovawin, kova64_server, the clipboard reader, the two pictures.
set -euo pipefail
kovawin=$1 engine=$2 reader=$3 form_picture=$4 chart_picture=$5
source "$(dirname "$0")/../x11_server.sh"
source "$(dirname "$0")/../frontend_session/session_text.sh"

# The engine was not started by kovawin: the chart saves its files here
# only because the user allows it.
start_bound_session -xrm '*allow_remote_host_access: 1'

# Waits until the session shows the pattern on at least n lines.
wait_count() {
    local deadline=$((SECONDS + 20))
    while :; do
        text=$(session_text)
        if [ "$(grep -c -- "$1" <<<"$text" || true)" -ge "$2" ]; then return 0; fi
        [ "$SECONDS" -lt "$deadline" ] || break
        sleep 0.05
    done
    echo "fewer than $2 lines of: $1"
    echo "$text"
    cat "$work/kovawin.log"
    exit 1
}
windows_named() { xwininfo -root -tree | grep -c "\"$1" || true; }

wait_for_session
# A form drawn on: a red circle; its SVG comes back with CR line ends.
type_line "⎕WI 'F' 'New' 'Form' ('scale' 5) ('caption' 'Charts') ('size' 420 640)"
type_line "'F' ⎕WI 'draw' ('pen' 3 255 2) ('circle' 40 40 25) ('text' 'drawn' 30 90)"
type_line "'F' ⎕WI 'draw' 'getsvg'"
wait_for '<circle stroke="#ff0000" stroke-width="2" fill="#ffffff" cx="40" cy="40"$'
type_line "'F' ⎕WI 'draw' ('circle' 'x')"
wait_count '^DOMAIN ERROR' 1

# A chart with two series.
type_line "⎕WI 'F.C' 'New' 'Chart' ('scale' 5) ('where' 80 0) ('size' 340 640) ('title' 'Sales') ('xlabels' ('Q1' 'Q2' 'Q3' 'Q4'))"
type_line "⎕WI 'F.C.N' 'New' 'Series' ('values' 5 6 7 4) ('caption' 'North')"
type_line "⎕WI 'F.C.S' 'New' 'Series' ('values' 3 4 2 6) ('caption' 'South') ('marker' '')"
type_line "'F.C.N' ⎕WI 'values'"
wait_for '^0 1 2 3$'
wait_for '^5 6 7 4$'
type_line "'F.C' ⎕WI 'type' 'piechart'"
wait_count '^DOMAIN ERROR' 2
type_line "'F.C' ⎕WI 'placelegend' 'none'"
type_line "'legend',⍴'F.C' ⎕WI 'placelegend'"
wait_for '^legend 0$'
type_line "'F.C' ⎕WI 'set' ('type' 'bar') ('placelegend' 'right') ('xaxislabel' 'Quarter')"
type_line "⎕WE 0"
for _ in $(seq 200); do
    if [ "$(windows_named 'Charts')" -ge 1 ]; then break; fi
    sleep 0.05
done
type_line "'F.C' ⎕WI 'save' ('$work/c.svg' 2)"
type_line "'F.C' ⎕WI 'save' ('$work/c.bmp' 1)"
type_line "'F.C' ⎕WI 'save' '$work/c.emf'"
type_line "'saved'"
wait_for '^saved$'
sleep 0.5
import -window root "$form_picture"
python3 - "$work" <<'PY'
import sys, xml.etree.ElementTree as ET
work = sys.argv[1]
root = ET.parse(work + "/c.svg").getroot()
texts = [t.text.strip() for t in root.iter() if t.tag.endswith("text")]
rects = [r for r in root.iter() if r.tag.endswith("rect")]
for word in ("Sales", "North", "South", "Quarter", "Q1", "Q4"):
    assert word in texts, (word, texts)
assert len(rects) >= 8, len(rects)  # the background, eight bars, the legend keys
assert open(work + "/c.bmp", "rb").read(2) == b"BM"
assert open(work + "/c.emf", "rb").read(4) == b"\x01\x00\x00\x00"
print("svg parsed:", len(rects), "rects,", len(texts), "texts")
PY

# ⎕CHART: rows 2 and 3 charted against row 1; one window per id.
type_line "V←3 10⍴1 2 3 4 5 6 7 8 9 10 5 3 6 2 7 4 8 1 9 2 9 8 7 6 5 4 3 2 1 0"
type_line "'id=3' ⎕CHART V"
# A chart window may take the focus as it opens: wait for it before typing on.
window_shown '"Chart CLEAR WS:V"'
type_line "'id=3' ⎕CHART V"
type_line "('id=3' 'type=nonsense') ⎕CHART V"
wait_count '^DOMAIN ERROR' 3
type_line "'id=¯1' ⎕CHART V"
wait_count '^DOMAIN ERROR' 4
type_line "'id= -1' ⎕CHART V"
wait_count '^DOMAIN ERROR' 5
type_line "P←1 4⍴3 1 4 2"
type_line "('type=pie' 'title=Share  ') ⎕CHART P"
window_shown '"Chart CLEAR WS:Share  "'
type_line "'charted'"
wait_for '^charted$'
[ "$(windows_named 'Chart CLEAR WS:V')" -eq 1 ] || { xwininfo -root -tree | grep Chart; exit 1; }
# Without a window manager both open at the same place: the first is moved
# below the second for the picture.
xdotool windowmove "$(xdotool search --name '^Chart CLEAR WS:V$' | head -1)" 0 430
[ "$(windows_named 'Chart CLEAR WS:Share  ')" -eq 1 ] || { xwininfo -root -tree | grep Chart; exit 1; }
sleep 0.5
import -window root "$chart_picture"

# The chart selector lists the variables that chart (not T), and charts
# every name selected.
type_line "T←'text'"
xdotool search --name 'Session 1' windowfocus
xdotool key F10
sleep 0.3
xdotool key Right
sleep 0.3
xdotool key h
for _ in $(seq 200); do
    if [ "$(windows_named 'Chart Selector')" -ge 1 ]; then break; fi
    sleep 0.05
done
sleep 0.5
xdotool key ctrl+a Return
for _ in $(seq 200); do
    if [ "$(windows_named 'Chart CLEAR WS:P')" -ge 1 ]; then break; fi
    sleep 0.05
done
sleep 0.5
[ "$(windows_named 'Chart CLEAR WS:V')" -eq 2 ] || { xwininfo -root -tree | grep Chart; exit 1; }
[ "$(windows_named 'Chart CLEAR WS:T')" -eq 0 ] || { xwininfo -root -tree | grep Chart; exit 1; }
echo "$text"
echo "saved $form_picture $chart_picture"

#!/usr/bin/env bash
# Resident memory and time of a long :For loop of scalar work in a 4 GB
# workspace, and of a loop making a value of 1000 integers at every step (a
# block of the middle sizes, which no list of holes takes back): each
# loop's live heap stays the same size all along, so its peak resident
# memory should stay near that of a session that runs no loop (for the
# second, plus the compaction threshold, 1% of the free space).  Prints
# the peak resident set, page faults and seconds of each.
# Usage: bench/loop_memory_bench.sh [build folder] [steps]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
steps=${2:-10000000}
server="$build/bin/kova64_server"
run() {
  local out
  out=$( { printf '%s\n' ")CLEAR 4000000K" "$@" | /usr/bin/time -v "$server" -preferences /dev/null -stdin -stdout >/dev/null; } 2>&1 )
  local rss faults wall
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' <<<"$out")
  faults=$(sed -n 's/.*Minor (reclaiming a frame) page faults: //p' <<<"$out")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' <<<"$out")
  echo "peak RSS ${rss} KB, ${faults} page faults, ${wall} wall"
}
echo "loop of $steps steps:"
run "∇R←SUM N;I" "R←0" ":For I :In ⍳N" "R←R+I×2" ":EndFor" "∇" "SUM $steps"
echo "loop of $((steps / 100)) steps making 1000 integers each:"
run "∇R←SUM N;I;V" "R←0" ":For I :In ⍳N" "V←I+⍳1000" "R←R+V[1000]" ":EndFor" "∇" "SUM $((steps / 100))"
echo "no loop:"
run "∇R←SUM N;I" "R←0" "∇" "SUM $steps"

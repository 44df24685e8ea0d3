#!/usr/bin/env bash
# The executor's three rates as a user meets them: lines typed into the
# terminal engine, each workload timed inside the session by ⎕AI on every
# run after a first one that warms the workspace, the median reported.
#   FIB 22 written with a label and the branch idiom (57,313 calls);
#   the same FIB branching by →2+N<2 and ending its line by ⋄ →0;
#   a branch loop of three one-statement lines over 1E6 (3E6 lines);
#   a :For over ⍳1E6 whose body is one statement.
# Pin it to an idle core for figures: taskset -c N bench/terminal_rate_bench.sh
# Usage: bench/terminal_rate_bench.sh [build folder] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
server="$build/bin/kova64_server"

definitions=(
  "∇R←FIB N" "→(N<2)/L" "R←(FIB N-1)+FIB N-2" "→0" "L:R←N" "∇"
  "∇R←FIBP N" "→2+N<2" "R←(FIBP N-1)+FIBP N-2 ⋄ →0" "R←N" "∇"
  "∇R←LOOP3 N;I" "R←0 ⋄ I←0" "L:R←R+I" "I←I+1" "→(I<N)/L" "∇"
  "∇R←FORI N;I" "R←0" ":For I :In ⍳N" "R←R+I" ":EndFor" "∇"
)

# The milliseconds of each timed run of `$1`, one a line.
times() {
  local lines=("${definitions[@]}" "$1")
  for ((i = 0; i < runs; ++i)); do lines+=("T←⎕AI[3] ⋄ $1 ⋄ ⎕AI[3]-T"); done
  printf '%s\n' "${lines[@]}" | "$server" -preferences /dev/null -stdin -stdout | grep -E '^[0-9]+$'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

report() {
  local name=$1 line=$2 count=$3 unit=$4 ms
  ms=$(times "$line" | median)
  if [ "$ms" -eq 0 ]; then ms=1; fi
  printf '%-26s %6s ms  %6.1f M %s/s\n' "$name" "$ms" "$(echo "$count / $ms / 1000" | bc -l)" "$unit"
}

report "FIB 22, label and idiom" "X←FIB 22" 57313 calls
report "FIB 22, →2+N<2" "X←FIBP 22" 57313 calls
report "branch loop, 1E6" "X←LOOP3 1000000" 3000000 lines
report ":For over ⍳1E6" "X←FORI 1000000" 1000000 iterations

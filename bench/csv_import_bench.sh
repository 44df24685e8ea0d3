#!/usr/bin/env bash
# ⎕IMPORT of a 50 MB CSV file beside Python's csv module reading the same
# file.  The engine's time is that of a session importing the file less
# that of the same session without the import.
# Usage: bench/csv_import_bench.sh [build folder]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/python3 - <<'PY'
import random
random.seed(7)
with open('data.csv', 'w', newline='') as f:
    size = 0
    while size < 50 * 1024 * 1024:
        row = ','.join([str(random.randint(-99999, 999999)) for _ in range(6)] +
                       ['%.4f' % random.uniform(-1000, 1000) for _ in range(4)]) + '\r\n'
        f.write(row)
        size += len(row)
PY
seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); echo "$end - $start" | bc; }
session() {
  printf '%s\n' ")CLEAR 1500000K" "$1" | "$build/bin/kova64_server" -preferences /dev/null -xrm '*library10: .' -stdin -stdout
}
with=$(seconds session "⍴X←⎕IMPORT 'data.csv'")
without=$(seconds session "⍴X←2 3⍴0")
engine=$(echo "$with - $without" | bc)
python=$(seconds /usr/bin/python3 -c "import csv; rows = list(csv.reader(open('data.csv', newline='')))")
echo "file: $(stat -c %s data.csv) bytes"
echo "import (engine): $engine s"
echo "python csv.reader: $python s"
echo "ratio python/engine: $(echo "scale=2; $python / $engine" | bc)"

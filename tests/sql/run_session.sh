#!/usr/bin/env bash
# Runs one ⎕SQL session transcript against the databases of the
# sql_databases fixture:
#   run_session.sh DIR RUNNER SERVER TRANSCRIPT [postgres]
# With "postgres", the transcript is skipped (status 77, with the reason)
# when the fixture found no PostgreSQL to start.
set -euo pipefail
dir=$1 runner=$2 server=$3 transcript=$4 needs=${5:-}
if [ "$needs" = postgres ] && [ -f "$dir/pg_skip" ]; then
  echo "skipped: $(cat "$dir/pg_skip")"
  exit 77
fi
exec "$runner" "$server" "$transcript"

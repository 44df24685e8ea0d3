#!/usr/bin/env bash
# Runs the unit tests given as $1 under a failing heap stress mode (set in
# KOVA_HEAP_STRESS by the caller), where tests may fail for the WS FULL they
# did not expect: passes unless the program crashed or a sanitizer reported.
# The sanitizers end the program with their own status, told apart from
# GoogleTest's 1.
set -u
SANITIZER_STATUS=86
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=$SANITIZER_STATUS"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=$SANITIZER_STATUS"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$1" --gtest_brief=1 >"$log" 2>&1
status=$?
case $status in
  0|1) exit 0 ;;
esac
tail -n 60 "$log"
echo "the unit tests ended with status $status under $KOVA_HEAP_STRESS" >&2
exit 1

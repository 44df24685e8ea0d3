#!/usr/bin/env bash
# The Browser under a real X server: the test program drives it from APL
# lines against its own page server and saves a picture of the screen with
# a page shown.  The web engine draws in software (the X server has no
# GPU).  Its sandbox is left to kovawin, which runs the engine without it
# for the root user (CI runs as root, where the sandbox cannot start).
# Arguments: the browser test program, the picture file.
set -euo pipefail
tests=$1 picture=$2
source "$(dirname "$0")/../x11_server.sh"
rm -f "$picture"
unset QTWEBENGINE_DISABLE_SANDBOX
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-dev-shm-usage"
# In the sanitizer build: the web engine's own library frees some of its
# objects with a sized delete of another type than they were made with
# (its code, not checked here).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}new_delete_type_mismatch=0"
QT_QPA_PLATFORM=xcb KOVA_BROWSER_PAGE_PICTURE=$picture "$tests"
test -s "$picture"
echo "saved $picture"

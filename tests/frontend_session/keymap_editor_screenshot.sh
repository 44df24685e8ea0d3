#!/usr/bin/env bash
# Shows the keymap editor under a real X server and saves a picture
# of the screen.  Arguments: the test program, the picture file.
set -euo pipefail
tests=$1 picture=$2
source "$(dirname "$0")/../x11_server.sh"
KOVA_SCREENSHOT_FILE=$picture QT_QPA_PLATFORM=xcb "$tests" --gtest_filter=KeymapEditor.Picture
colours=$(identify -format %k "$picture")
echo "saved $picture ($colours colours)"
test "$colours" -gt 20

#!/usr/bin/env bash
# The control browser under a real X server: the widget test that chooses
# "Button" in it runs on the X server and saves a picture of the screen.
# Arguments: the GUI system's test program, the picture file.
set -euo pipefail
tests=$1 picture=$2
source "$(dirname "$0")/../x11_server.sh"
rm -f "$picture"
QT_QPA_PLATFORM=xcb KOVA_BROWSER_PICTURE=$picture "$tests" --gtest_filter=ControlBrowser.GroupsClassesAndTheEntriesOfAClass
test -s "$picture"
echo "saved $picture"

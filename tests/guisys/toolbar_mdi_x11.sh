#!/usr/bin/env bash
# Tool buttons and the menu bars of an MDI window under a real X server:
# the widget test clicks through the X server (xdotool) and saves a
# picture of the screen with the active window's menu open.
# Arguments: the GUI system's test program, the picture file.
set -euo pipefail
tests=$1 picture=$2
source "$(dirname "$0")/../x11_server.sh"
rm -f "$picture"
QT_QPA_PLATFORM=xcb KOVA_TOOLBAR_PICTURE=$picture "$tests" --gtest_filter=ControlsTest.ToolButtonsAndMdiMenusOnScreen
test -s "$picture"
echo "saved $picture"

#!/usr/bin/env bash
# Drag and drop between two controls under a real X server, where Qt runs
# its own drag (the offscreen platform runs none).
# Arguments: the GUI system's test program.
set -euo pipefail
tests=$1
source "$(dirname "$0")/../x11_server.sh"
QT_QPA_PLATFORM=xcb "$tests" --gtest_filter=ControlsTest.DragAndDropBetweenControls

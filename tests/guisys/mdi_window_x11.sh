#!/usr/bin/env bash
# The MDI window under a real X server: the widget test that arranges two
# windows inside it runs on the X server and saves a picture of the screen
# with the windows cascaded.
# Arguments: the GUI system's test program, the picture file.
set -euo pipefail
tests=$1 picture=$2
source "$(dirname "$0")/../x11_server.sh"
rm -f "$picture"
QT_QPA_PLATFORM=xcb KOVA_MDI_PICTURE=$picture "$tests" --gtest_filter=GuiMembersTest.MdiWindowArranges
test -s "$picture"
echo "saved $picture"

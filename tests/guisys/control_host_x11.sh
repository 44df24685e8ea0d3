#!/usr/bin/env bash
# A control plug-in's control hosted in a form, and a container showing a
# document through it, under a real X server; the test saves a picture of
# the screen.
# Arguments: the automation test program, the picture file.
set -euo pipefail
tests=$1 picture=$2
source "$(dirname "$0")/../x11_server.sh"
rm -f "$picture"
QT_QPA_PLATFORM=xcb KOVA_CONTROL_PICTURE=$picture "$tests" --gtest_filter=ControlSession.PictureOfControls
test -s "$picture"
echo "saved $picture"

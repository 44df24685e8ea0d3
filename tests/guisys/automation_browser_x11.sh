#!/usr/bin/env bash
# The control browser showing a registered automation object's methods
# under a real X server, with the test server on a private session bus;
# the widget test saves a picture of the screen.
# Arguments: the automation test program, the picture file.
set -euo pipefail
tests=$1 picture=$2
source "$(dirname "$0")/../x11_server.sh"
rm -f "$picture"
QT_QPA_PLATFORM=xcb KOVA_AUTOMATION_PICTURE=$picture dbus-run-session -- "$tests" \
    --gtest_filter=AutomationServer.ClassInformationAndBrowser
test -s "$picture"
echo "saved $picture"

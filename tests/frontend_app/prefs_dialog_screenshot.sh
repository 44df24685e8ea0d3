#!/usr/bin/env bash
# Shows the preferences dialog under a real X server and saves pictures of
# the screen with its Display, Syntax colouring and APL pages.
# Arguments: the test program, the folder for the pictures.
set -euo pipefail
tests=$1 folder=$2
source "$(dirname "$0")/../x11_server.sh"
mkdir -p "$folder"
KOVA_SCREENSHOT_FOLDER=$folder QT_QPA_PLATFORM=xcb "$tests" --gtest_filter=PreferencesDialogOnScreen.Pictures
for name in prefs_display prefs_syntax prefs_apl; do
    colours=$(identify -format %k "$folder/$name.png")
    echo "saved $folder/$name.png ($colours colours)"
    test "$colours" -gt 50
done

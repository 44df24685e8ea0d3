#!/usr/bin/env bash
# The workspace explorer beside its session under a real X server, and the
# first page of the workspace listing printed to PDF, as pictures to look
# at, and the explorer on a class.  Arguments: the picture program, the
# screen picture, the page picture, the class picture.
set -euo pipefail
program=$1 picture=$2 page=$3 class_picture=$4
source "$(dirname "$0")/../x11_server.sh"
QT_QPA_PLATFORM=xcb "$program" "$picture" "$work/listing.pdf" "$class_picture"
colours=$(identify -format %k "$picture")
echo "screen picture $picture: $colours colours"
test "$colours" -gt 100
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$work/listing.pdf" "${page%.png}"
pdftotext -layout "$work/listing.pdf" - | grep -q "∇R←AVERAGE X"
echo "page picture $page"
test "$(identify -format %k "$class_picture")" -gt 100
echo "class picture $class_picture"

#!/usr/bin/env bash
# A real video plays in a Movie under a real X server: the script makes a
# two-second 160 by 120 test-pattern video with ffmpeg, and the widget test
# plays it on Qt's media device and saves a picture of the screen part-way;
# a one-second tone made the same way plays as a file of sound alone.
# Arguments: the GUI system's test program, the picture file.
set -euo pipefail
tests=$1 picture=$2
source "$(dirname "$0")/../x11_server.sh"
rm -f "$picture"
video=$work/pattern.avi
ffmpeg -loglevel error -nostdin -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v mpeg4 -q:v 5 "$video"
sound=$work/tone.wav
ffmpeg -loglevel error -nostdin -y -f lavfi -i sine=frequency=440:duration=1 "$sound"
KOVA_MOVIE_VIDEO=$video KOVA_MOVIE_PICTURE=$picture KOVA_MOVIE_SOUND=$sound "$tests" \
    --gtest_filter='MovieTest.ARealVideoPlays:MovieTest.ARealSoundFilePlays'
test -s "$picture"
echo "saved $picture"

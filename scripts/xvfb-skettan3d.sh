#!/bin/sh
# Runs Skettan under a virtual X server with a window manager and drives the
# mouse and keys beyond the buttons with xdotool on the example: the fit, a
# right-button drag that turns the picture into the 3D view, the isometric
# view, the readout of a right-clicked point, a left-button drag and the way
# back to the flat view. Saves a screenshot after each step:
#
#   scripts/xvfb-skettan3d.sh [--no-wm] [BUILD_DIR [OUT_DIR]]
#
# BUILD_DIR holds the built programs (default build), OUT_DIR receives the
# pictures (default BUILD_DIR/xvfb-skettan3d): 01-fitted (F), 02-turned
# (right drag up and to the left), 03-iso (I), 04-readout (right click on a
# point of the program), 05-shifted (left drag), 06-flat (0), 07-flat-fitted
# (F again, which must equal 01-fitted). Needs Xvfb, xdotool, xwininfo and
# ImageMagick (and openbox unless --no-wm); as root they are installed with
# apt-get where missing. Exit status 1 when 07 differs from 01.
set -eu

wm=openbox
if [ "${1:-}" = "--no-wm" ]; then
    wm=
    shift
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$build/xvfb-skettan3d}
mkdir -p "$out"

missing=
for tool in Xvfb xdotool xwininfo import compare $wm; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" = 0 ]; then
        apt-get install -y xvfb xdotool x11-utils imagemagick ${wm:+openbox} >/dev/null
    else
        echo "missing:$missing; run: sudo apt-get install xvfb xdotool x11-utils imagemagick openbox" >&2
        exit 1
    fi
fi

display=:$(( $$ % 200 + 300 ))
. "$root/scripts/xvfb-skettan-start.sh"
shot() { sleep 0.4; import -window root -crop "752x485+$wx+$wy" +repage "$out/$1.png"; }
# A drag with button b from (x1, y1) to (x2, y2), window coordinates, in ten steps.
drag() {
    b=$1 x1=$2 y1=$3 x2=$4 y2=$5
    xdotool mousemove $((wx + x1)) $((wy + y1)) mousedown "$b"
    for k in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((wx + x1 + (x2 - x1) * k / 10)) $((wy + y1 + (y2 - y1) * k / 10))
        sleep 0.03
    done
    xdotool mouseup "$b"
}

xdotool mousemove $((wx + 376)) $((wy + 242)) key f
shot 01-fitted
drag 3 376 300 316 240           # up and to the left: tilted and turned
shot 02-turned
xdotool key i
shot 03-iso
# A right click on the program: its first pixel on a row below the middle.
row=300
at=$(import -window root -crop "752x1+$wx+$((wy + row))" +repage -depth 8 txt:- | grep -i -m 1 "#0096FF" | cut -d, -f1)
at=${at:-376}
xdotool mousemove $((wx + at)) $((wy + row)) click 3
shot 04-readout
drag 1 376 242 456 282           # the picture follows the pointer
shot 05-shifted
xdotool key 0
shot 06-flat
xdotool key f
shot 07-flat-fitted
differ=$(compare -metric AE "$out/01-fitted.png" "$out/07-flat-fitted.png" null: 2>&1 || true)
echo "window at $wx,$wy; right click at x $at; pixels that differ between 01 and 07: $differ"
echo "pictures in $out"
[ "$differ" = 0 ]

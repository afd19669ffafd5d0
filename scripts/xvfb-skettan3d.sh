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
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids=$!
cleanup() { for p in $pids; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM
export DISPLAY="$display"
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
if [ -n "$wm" ]; then
    openbox >/dev/null 2>&1 &
    pids="$! $pids"
    sleep 0.5
fi

"$build/generator/korvel" --outer "$root/examples/outer.txt" --inner "$root/examples/inner.txt" \
    --program "$out/program.txt" >/dev/null 2>&1

"$build/viewer/skettan" "$root/examples/outer.txt" "$out/program.txt" >/dev/null 2>&1 &
pids="$! $pids"

win=
for _ in $(seq 100); do
    win=$(xdotool search --name "Рисование непрерывного контура из файла" 2>/dev/null | head -n 1) && [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { echo "no window" >&2; exit 1; }
sleep 0.5
# The information boxes on empty lines, where the files have them.
for _ in 1 2; do
    box=$(xdotool search --name "Информация для пользователя." 2>/dev/null | head -n 1 || true)
    [ -n "$box" ] || break
    xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
    sleep 0.4
done
xdotool windowactivate "$win" 2>/dev/null || true
sleep 0.3

eval "$(xwininfo -id "$win" | sed -n 's/^ *Absolute upper-left \([XY]\): *\([0-9-]*\)/\1=\2/p' | tr '\n' ' ')"
wx=$X wy=$Y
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

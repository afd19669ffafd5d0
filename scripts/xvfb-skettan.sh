#!/bin/sh
# Runs Skettan under a virtual X server with a window manager, drives it with
# xdotool through the example and saves screenshots of the window:
#
#   scripts/xvfb-skettan.sh [--no-wm] [BUILD_DIR [OUT_DIR]]
#
# BUILD_DIR holds the built programs (default build), OUT_DIR receives the
# pictures (default BUILD_DIR/xvfb-skettan). The program of the example is
# computed with BUILD_DIR/generator/korvel first. Needs Xvfb, xdotool,
# xwininfo and ImageMagick (and openbox unless --no-wm); as root they are
# installed with apt-get where missing.
#
# Pictures: 01-start (the example read), 02-buttons (after the double-click),
# 03-xz, 04-yz and 05-xy (the projection button's captions), 06-animated
# (after a complete animated drawing) and 07-repainted (the same after the
# window was covered and uncovered; the two must be equal), 08-text (the
# text display), 09-reloaded (the program computed anew with a coarser step
# and read again by itself), 10-refused (the whole screen after the program
# was overwritten with a bad line: the old picture stays, the title says
# why), 11-help (the box of F1), 12-dropped (the example's files dragged
# onto a new, empty window) and 13-replaced (a coarser program dropped over
# file no. 2); the drops need the drag source built with the tests. The window's geometry and the comparison go to standard
# output; the exit status is 1 when the animated drawing and the repaint
# differ.
set -eu

wm=openbox
if [ "${1:-}" = "--no-wm" ]; then
    wm=
    shift
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$build/xvfb-skettan}
mkdir -p "$out"

need="Xvfb xdotool xwininfo import compare $wm"
missing=
for tool in $need; do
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

display=:$(( $$ % 200 + 100 ))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pids=$xvfb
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

# The window, and the information box on the empty line of the outer file.
win=
for _ in $(seq 100); do
    win=$(xdotool search --name "Рисование непрерывного контура из файла" 2>/dev/null | head -n 1) && [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { echo "no window" >&2; exit 1; }
sleep 0.5
xdotool key Return   # "В первом файле было убрано 1 пустых строчек."
sleep 0.3
xdotool key Return   # "Во втором файле ..." if the program has one
sleep 0.5

geometry() { xwininfo -id "$win" | sed -n 's/^ *Absolute upper-left \([XY]\): *\([0-9-]*\)/\1=\2/p' | tr '\n' ' '; }
shot() { import -window root -crop "752x485+$wx+$wy" +repage "$out/$1.png"; }
eval "$(geometry)"
wx=$X wy=$Y
echo "window at $wx,$wy, 752x485 on a 1280x1024 screen; frame: $(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed 's/.*= //')"
click() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; sleep 0.3; }

shot 01-start
xdotool mousemove $((wx + 300)) $((wy + 200)) click --repeat 2 --delay 80 1
sleep 0.5
shot 02-buttons
n=3
for view in xz yz xy; do
    click 684 132          # "Координаты .."
    shot "0$n-$view"
    n=$((n + 1))
done
click 684 260              # "Прорисовка с замедлением"
sleep 6
shot 06-animated
if [ -n "$wm" ]; then
    xdotool windowminimize "$win"
    sleep 0.5
    xdotool windowactivate "$win" 2>/dev/null || xdotool windowmap "$win"
else
    xdotool windowunmap "$win"
    sleep 0.3
    xdotool windowmap "$win"
fi
sleep 0.8
shot 07-repainted
differ=$(compare -metric AE "$out/06-animated.png" "$out/07-repainted.png" null: 2>&1 || true)
echo "pixels that differ between the animated drawing and the repaint: $differ"
xdotool mousemove $((wx + 300)) $((wy + 200)) click --repeat 2 --delay 80 1
sleep 0.5
click 684 68               # "Без текста"
shot 08-text

# Korvel computes the program anew with a coarser step: Skettan reads it again.
"$build/generator/korvel" --outer "$root/examples/outer.txt" --inner "$root/examples/inner.txt" \
    --step 6 --program "$out/program.txt" >/dev/null 2>&1
sleep 1
shot 09-reloaded
# A program that cannot be read: the old one stays, the title says why.
printf 'N1 X1 Y1 Z1\r\nN2 X2 Y-\r\n' >"$out/program.txt"
sleep 1
import -window root "$out/10-refused.png"
xprop -id "$win" _NET_WM_NAME | sed 's/^[^=]*= /title: /'
xdotool key F1
sleep 0.5
import -window root "$out/11-help.png"
xdotool key Return
sleep 0.3

# Drag and drop, with the drag source of the tests playing the file manager:
# both files onto an empty window, then a coarser program over file no. 2.
source=$build/viewer/tests/skettan_drag_source
if [ -x "$source" ]; then
    kill "${pids%% *}" 2>/dev/null || true   # the first Skettan
    "$build/generator/korvel" --outer "$root/examples/outer.txt" --inner "$root/examples/inner.txt" \
        --program "$out/program.txt" >/dev/null 2>&1
    "$build/generator/korvel" --outer "$root/examples/outer.txt" --inner "$root/examples/inner.txt" \
        --step 6 --program "$out/program-coarse.txt" >/dev/null 2>&1
    sleep 0.5
    "$build/viewer/skettan" >/dev/null 2>&1 &
    pids="$! $pids"
    sleep 1.5
    win=$(xdotool search --name "^Рисование непрерывного контура из файла$" 2>/dev/null | head -n 1)
    eval "$(geometry)"
    wx=$X wy=$Y
    drag() {
        "$source" "$@" >/dev/null 2>&1 &
        local src=$!
        sleep 1
        xdotool mousemove 70 70 mousedown 1
        for _ in 1 2 3 4 5 6 7 8; do
            xdotool mousemove_relative 50 40
            sleep 0.1
        done
        xdotool mousemove $((wx + 300)) $((wy + 200))
        sleep 0.3
        xdotool mouseup 1
        sleep 1
        kill "$src" 2>/dev/null || true
    }
    drag "$root/examples/outer.txt" "$out/program.txt"
    xdotool key Return   # the empty line of file no. 1
    sleep 0.5
    xdotool key Return   # and of file no. 2
    sleep 0.5
    shot 12-dropped
    drag "$out/program-coarse.txt"
    xdotool key Return
    sleep 0.5
    shot 13-replaced
fi
echo "pictures in $out"
[ "$differ" = 0 ]

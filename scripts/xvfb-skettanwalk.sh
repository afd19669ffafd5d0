#!/bin/sh
# Runs Skettan under a virtual X server with a window manager and drives the
# figures, the walk and the measure with xdotool on the example (the outer
# contour and the program computed from it). Saves a screenshot after each
# step:
#
#   scripts/xvfb-skettanwalk.sh [BUILD_DIR [OUT_DIR [DISPLAY]]]
#
# 01-marked (F, a right-click on the program), 02-walked (→ five times and
# PageDown), 03-framed (B), 04-figures (S: the box, whole screen), 05-line
# (Ctrl+G, 100, Enter), 06-measure (Shift + right-click elsewhere), 07-box3d
# (I: the extents as a box). Needs Xvfb, xdotool, xwininfo, ImageMagick and
# openbox; as root they are installed with apt-get where missing.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$build/xvfb-skettanwalk}
display=${3:-:$(( $$ % 200 + 300 ))}
mkdir -p "$out"

missing=
for tool in Xvfb xdotool xwininfo import openbox; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" = 0 ]; then
        apt-get install -y xvfb xdotool x11-utils imagemagick openbox >/dev/null
    else
        echo "missing:$missing; run: sudo apt-get install xvfb xdotool x11-utils imagemagick openbox" >&2
        exit 1
    fi
fi

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids=$!
cleanup() { for p in $pids; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM
export DISPLAY="$display"
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids="$! $pids"
sleep 0.5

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
shot() { sleep 0.5; import -window root -crop "752x485+$wx+$wy" +repage "$out/$1.png"; }
# The first pixel of the program (light blue) on a row of the window.
programAt() {
    at=$(import -window root -crop "752x1+$wx+$((wy + $1))" +repage -depth 8 txt:- | grep -i -m 1 "#0096FF" | cut -d, -f1)
    echo "${at:-376}"
}

xdotool mousemove $((wx + 376)) $((wy + 242)) key f
sleep 0.4
row=200
at=$(programAt $row)
xdotool mousemove $((wx + at)) $((wy + row)) click 3
shot 01-marked
xdotool key Right Right Right Right Right Next
shot 02-walked
xdotool key b
shot 03-framed
xdotool key s
sleep 0.6
import -window root "$out/04-figures.png"
box=$(xdotool search --name "Сведения о файлах" 2>/dev/null | head -n 1 || true)
[ -n "$box" ] && { xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return; }
sleep 0.4
xdotool windowactivate "$win" 2>/dev/null || true
sleep 0.3
xdotool key ctrl+g
sleep 0.6
ask=$(xdotool search --name "Перейти к строке" 2>/dev/null | head -n 1 || true)
[ -n "$ask" ] && xdotool windowactivate --sync "$ask" 2>/dev/null
xdotool type 100
xdotool key Return
sleep 0.6
xdotool windowactivate "$win" 2>/dev/null || true
shot 05-line
row2=240
at2=$(programAt $row2)
xdotool mousemove $((wx + at2)) $((wy + row2)) keydown shift click 3 keyup shift
shot 06-measure
xdotool key i
shot 07-box3d
echo "window at $wx,$wy; marked at x $at, measured at x $at2; figures box: ${box:-none}; line box: ${ask:-none}"
echo "pictures in $out"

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

wm=openbox
. "$root/scripts/xvfb-skettan-start.sh"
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

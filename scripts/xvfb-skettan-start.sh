# Sourced by the Xvfb scripts of Skettan: starts a virtual X server on
# $display (with openbox when $wm is set), computes the example's program into
# $out with Korvel, opens Skettan on the outer contour and that program,
# closes the information boxes on empty lines and leaves the window in $win
# with its upper-left corner at ($wx, $wy). Every process started is killed on
# exit. Expects root, build, out, display and wm to be set.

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

#!/usr/bin/env bash
# Starts Korvel's and/or Skettan's window under a virtual X server with a
# window manager (openbox), drives it through the shipped example with
# xdotool, as a user would, with clicks, keys and file names typed into the
# file dialog, and saves screenshots of what reached the screen.
#
#   scripts/screenshots.sh [korvel|skettan|both] [--docs] [--build DIR] [--out DIR]
#
#   korvel    "Обработка следа": start, the Russian file dialog, file no. 1 and
#             no. 2 read (the question box with "Да"/"Нет"), the program
#             computed, parameters edited and saved; the focus mark is on the
#             button of the next step in each picture.
#   skettan   "Рисование непрерывного контура из файла": file no. 1 loaded through
#             its file dialog, the buttons shown by a double-click, file no. 2
#             loaded, then both fitted into view (key F).
#   both      both of them (the default).
#   --docs    also copy the final pictures to docs/korvel.png and docs/skettan.png.
#   --build   the build folder with the programs (default build/, built when missing).
#   --out     where the pictures go (default build/screenshots/).
#
# The pictures are whole windows with their frame (korvel-*.png, skettan-*.png).
# The programs run with LANG=C, so the Russian of Qt's own texts comes from the
# program, not from the machine. Needs Xvfb, xdotool, xwininfo, xprop,
# ImageMagick and openbox; as root they are installed with apt-get when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

what=both docs=0 build=$root/build out=
while [ $# -gt 0 ]; do
    case "$1" in
    korvel | skettan | both) what=$1 ;;
    --docs) docs=1 ;;
    --build) build=$(cd "$2" && pwd); shift ;;
    --out) out=$2; shift ;;
    *) echo "usage: scripts/screenshots.sh [korvel|skettan|both] [--docs] [--build DIR] [--out DIR]" >&2; exit 2 ;;
    esac
    shift
done
out=${out:-$build/screenshots}

# Tools.
missing=()
for pair in Xvfb:xvfb xdotool:xdotool xwininfo:x11-utils xprop:x11-utils import:imagemagick openbox:openbox; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || missing+=("${pair#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing: ${missing[*]}; run: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ ! -x "$build/generator/korvel" ] || [ ! -x "$build/viewer/skettan" ]; then
    scripts/setup.sh
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build" --parallel --target korvel skettan
fi

mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A display of our own, and the window manager on it.
for n in $(seq 140 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=:$n; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
until_true() { # TRIES COMMAND...: runs COMMAND every 0.1 s until it succeeds
    local tries=$1
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}
until_true 100 xwininfo -root >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
openbox >/dev/null 2>&1 &
pids+=($!)
until_true 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
    || { echo "openbox did not start" >&2; exit 1; }

# The programs run in the C locale; the script keeps its own (xdotool's
# name matching needs UTF-8 where the machine has it).
programs_env=(env LANG=C LC_ALL=C LANGUAGE=)
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

active() { xdotool getactivewindow 2>/dev/null || true; }
name_of() { xdotool getwindowname "$1" 2>/dev/null || true; }
# Waits until the active window is a new one, not $1; prints its id.
next_window() {
    local w
    for _ in $(seq 100); do
        w=$(active)
        if [ -n "$w" ] && [ "$w" != "$1" ] && [ -n "$(name_of "$w")" ]; then
            sleep 0.3 # let it paint
            echo "$w"
            return 0
        fi
        sleep 0.1
    done
    echo "no new window over $1" >&2
    return 1
}
# Waits until the window $1 is active again.
back_to() { until_true 100 sh -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $1 ]"; sleep 0.3; }
# A picture of window $1 with its frame, as it is on the screen.
shot() {
    local w=$1 file=$2 x y cw ch l=0 r=0 t=0 b=0
    eval "$(xwininfo -id "$w" | sed -n -e 's/^ *Absolute upper-left X: *\(-*[0-9]*\)/x=\1/p' \
        -e 's/^ *Absolute upper-left Y: *\(-*[0-9]*\)/y=\1/p' -e 's/^ *Width: *\([0-9]*\)/cw=\1/p' \
        -e 's/^ *Height: *\([0-9]*\)/ch=\1/p')"
    read -r l r t b < <(xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,) || true
    import -window root -crop "$((cw + ${l:-0} + ${r:-0}))x$((ch + ${t:-0} + ${b:-0}))+$((x - ${l:-0}))+$((y - ${t:-0}))" \
        +repage "$out/$file"
    echo "  $file"
}
# Clicks at x y of the client area of window $1.
click_at() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.3
}
# In the file dialog now active: types the path into "Имя файла:" and opens it.
type_file() {
    local dialog
    dialog=$(next_window "$1")
    [ -n "${3:-}" ] && shot "$dialog" "$3"
    xdotool type --delay 15 "$2"
    xdotool key Return
}
# Answers the message boxes that follow, up to the window $1: Return for an
# OK box, Escape ("Нет") for a question. Keeps the first box of each title
# whose name matches $2 as picture $3.
answer_boxes() {
    local w title kept=0
    for _ in $(seq 20); do
        sleep 0.4
        w=$(active)
        [ -z "$w" ] || [ "$w" = "$1" ] && return 0
        title=$(name_of "$w")
        if [ -n "${2:-}" ] && [ $kept = 0 ] && [[ "$title" == $2 ]]; then
            shot "$w" "$3"
            kept=1
        fi
        echo "  box: $title"
        if [ "$title" = "Вопрос пользователю" ]; then xdotool key Escape; else xdotool key Return; fi
    done
}
wait_window() { # CLASS NAME: the id of the program's window, once it is shown
    local w=
    until_true 100 sh -c "xdotool search --onlyvisible --class '$1' >/dev/null 2>&1" || return 1
    for w in $(xdotool search --onlyvisible --class "$1"); do
        [ "$(name_of "$w")" = "$2" ] && break
    done
    [ "$(name_of "$w")" = "$2" ] || return 1
    xdotool windowactivate --sync "$w" 2>/dev/null || true
    sleep 0.5
    echo "$w"
}

run_korvel() {
    echo "Korvel:"
    # A copy in a folder of its own: its Sohrp.kzx stays there.
    mkdir -p "$work/korvel"
    cp "$build/generator/korvel" "$work/korvel/"
    "${programs_env[@]}" "$work/korvel/korvel" >"$work/korvel.log" 2>&1 &
    pids+=($!)
    local w
    w=$(wait_window korvel "Обработка следа") || { echo "Korvel's window did not appear" >&2; exit 1; }
    shot "$w" korvel-1-start.png

    # "Считывание файла № 1": a click, the file name typed.
    click_at "$w" 91 232
    type_file "$w" "$root/examples/outer.txt" korvel-2-file-dialog.png
    answer_boxes "$w"
    back_to "$w"
    shot "$w" korvel-3-outer-read.png # the focus on "Считывание файла № 2"

    # Space goes on with the focused step: file no. 2, the export declined.
    xdotool key space
    type_file "$w" "$root/examples/inner.txt"
    answer_boxes "$w" "Вопрос пользователю" korvel-4-question.png
    back_to "$w"
    shot "$w" korvel-5-inner-read.png # the focus on "Вычисление программы ..."

    xdotool key space
    type_file "$w" "$work/program.txt"
    answer_boxes "$w"
    back_to "$w"
    [ -s "$work/program.txt" ] && echo "  program: $(wc -l <"$work/program.txt") frames"
    shot "$w" korvel-6-program.png

    # A parameter edited by keys and saved: the focus comes back to it.
    click_at "$w" 229 108    # "Шаг обработки"
    xdotool key 1
    click_at "$w" 393 165    # "Сохранить параметры"
    shot "$w" korvel-7-saved.png
    [ -s "$work/korvel/Sohrp.kzx" ] && echo "  Sohrp.kzx saved beside the copy"
    xdotool key --window "$w" alt+F4 2>/dev/null || true
    if [ $docs = 1 ]; then cp "$out/korvel-6-program.png" docs/korvel.png; fi
}

run_skettan() {
    echo "Skettan:"
    "${programs_env[@]}" "$build/viewer/skettan" >"$work/skettan.log" 2>&1 &
    pids+=($!)
    local w
    w=$(wait_window skettan "Рисование непрерывного контура из файла") || { echo "Skettan's window did not appear" >&2; exit 1; }
    shot "$w" skettan-1-start.png
    click_at "$w" 60 452     # "Загрузить файл №1 и нарисовать"
    type_file "$w" "$root/examples/outer.txt" skettan-2-file-dialog.png
    answer_boxes "$w"
    back_to "$w"
    shot "$w" skettan-3-outer.png
    # A double-click on the drawing shows the buttons, file no. 2 among them.
    xdotool mousemove --window "$w" 300 200 click --repeat 2 --delay 80 1
    sleep 0.5
    shot "$w" skettan-4-buttons.png
    click_at "$w" 176 452    # "Загрузить файл №2 и нарисовать"
    type_file "$w" "$root/examples/inner.txt"
    answer_boxes "$w"
    back_to "$w"
    shot "$w" skettan-5-both-files.png
    xdotool key f            # fit both contours into view
    sleep 0.5
    shot "$w" skettan-6-fitted.png
    xdotool key --window "$w" alt+F4 2>/dev/null || true
    if [ $docs = 1 ]; then cp "$out/skettan-6-fitted.png" docs/skettan.png; fi
}

case $what in
korvel) run_korvel ;;
skettan) run_skettan ;;
both) run_korvel; run_skettan ;;
esac
echo "Pictures in $out"

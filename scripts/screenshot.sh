#!/usr/bin/env bash
# Takes docs/screenshot.png: the program in a private Xvfb, some fluid poured
# and stirred with real X input, the window's client area read back from the
# X server: the squares, and beside them the liquid view of the same moment
# (the panel hidden with F1, the fluid paused with P, the view changed with
# V). With --panel, docs/panel.png: the same with the panel, a report asked
# for, and the fluid paused.
# Usage: scripts/screenshot.sh [--panel] [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
panel=no
if [ "${1:-}" = "--panel" ]; then
    panel=yes
    shift
fi
build=${1:-$here/build}
FLUID=$build/fluid2d
XPROBE=$build/tests/window/xprobe
[ -x "$FLUID" ] || { echo "screenshot: $FLUID is not built (run scripts/setup.sh)" >&2; exit 1; }
# shellcheck source=../tests/window/harness.sh
. "$here/tests/window/harness.sh"
need xwd convert

start_xvfb
pour() {  # pour X Y SECONDS
    xdotool mousemove --window "$win" "$1" "$2" keydown a
    sleep "$3"
    xdotool keyup a
}
shot() {  # shot NAME
    mkdir -p "$here/docs"
    xwd -id "$win" -silent | convert xwd:- "$here/docs/$1"
    xdotool key Escape
    wait "$fluid_pid" || true
    fluid_pid=""
    echo "screenshot: wrote docs/$1"
}
if [ $panel = yes ]; then
    # The panel takes the top-right corner: the fluid is poured beside it.
    start_fluid --panel
    pour 200 150 3
    pour 420 100 3
    sleep 2
    xdotool mousemove --window "$win" 380 520 mousedown 3
    sleep 1.2
    xdotool mouseup 3
    sleep 0.5
    xdotool mousemove --window "$win" 150 600 key space
    sleep 0.5
    xdotool key p
    sleep 0.6
    shot panel.png
    exit 0
fi
start_fluid --panel
xdotool key F1
pour 250 150 3
pour 700 100 3
sleep 2
xdotool mousemove --window "$win" 520 520 mousedown 3
sleep 1.2
xdotool mouseup 3
pour 450 80 0.6
sleep 0.4
xdotool key p
sleep 0.3
xwd -id "$win" -silent | convert xwd:- "$harness_tmp/squares.png"
xdotool key v
sleep 0.3
xwd -id "$win" -silent | convert xwd:- "$harness_tmp/liquid.png"
convert "$harness_tmp/squares.png" "$harness_tmp/liquid.png" +append +repage "$harness_tmp/both.png"
mkdir -p "$here/docs"
mv "$harness_tmp/both.png" "$here/docs/screenshot.png"
xdotool key Escape
wait "$fluid_pid" || true
fluid_pid=""
echo "screenshot: wrote docs/screenshot.png"

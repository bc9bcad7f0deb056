#!/usr/bin/env bash
# Takes docs/screenshot.png: the program in a private Xvfb, some fluid poured
# and stirred with real X input, the window's client area read back from the
# X server.  Usage: scripts/screenshot.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
FLUID=$build/fluid2d
XPROBE=$build/tests/window/xprobe
[ -x "$FLUID" ] || { echo "screenshot: $FLUID is not built (run scripts/setup.sh)" >&2; exit 1; }
# shellcheck source=../tests/window/harness.sh
. "$here/tests/window/harness.sh"
need xwd convert

start_xvfb
start_fluid
pour() {  # pour X Y SECONDS
    xdotool mousemove --window "$win" "$1" "$2" keydown a
    sleep "$3"
    xdotool keyup a
}
pour 250 150 3
pour 700 100 3
sleep 2
xdotool mousemove --window "$win" 520 520 mousedown 3
sleep 1.2
xdotool mouseup 3
pour 450 80 0.6
sleep 0.4
mkdir -p "$here/docs"
xwd -id "$win" -silent | convert xwd:- "$here/docs/screenshot.png"
xdotool key Escape
wait "$fluid_pid" || true
fluid_pid=""
echo "screenshot: wrote docs/screenshot.png"

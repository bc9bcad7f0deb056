#!/usr/bin/env bash
# Makes the desktop icon, packaging/icons/fluid-SIZE.png (48, 128 and 256
# pixels square): the program in a private Xvfb pours a drop of fluid while
# the left button holds it up at the middle of the window; a square around
# the drop is read back from the X server and scaled down.
# Usage: scripts/icon.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
FLUID=$build/fluid
XPROBE=$build/tests/window/xprobe
[ -x "$FLUID" ] || { echo "icon: $FLUID is not built (run scripts/setup.sh)" >&2; exit 1; }
# shellcheck source=../tests/window/harness.sh
. "$here/tests/window/harness.sh"
need xwd convert

# The drop: 1.5 s of pouring at the pointer (540 particles) with the left
# button pulling them together, then 0.4 s for it to round off.
centre_x=512
centre_y=300
start_xvfb
start_fluid
xdotool mousemove --window "$win" "$centre_x" "$centre_y" mousedown 1 keydown a
sleep 1.5
xdotool keyup a
sleep 0.4
xwd -id "$win" -silent | convert xwd:- "$harness_tmp/frame.png"
xdotool mouseup 1 key Escape
wait "$fluid_pid" || true
fluid_pid=""

# The drop hangs a little below the pointer and is about 300 pixels across.
# Scaled down, the black gaps between the particles dim it: its levels are
# raised by 1/0.6, evenly in the three channels.
side=340
left=$((centre_x - side / 2))
top=$((centre_y + 90 - side / 2))
mkdir -p "$here/packaging/icons"
for size in 48 128 256; do
    convert "$harness_tmp/frame.png" -crop "${side}x${side}+${left}+${top}" +repage \
        -resize "${size}x${size}" -level 0%,60% -strip "$here/packaging/icons/fluid-$size.png"
done
echo "icon: wrote packaging/icons/fluid-{48,128,256}.png"

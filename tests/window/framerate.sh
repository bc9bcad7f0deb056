#!/usr/bin/env bash
# Measures the window program's frame rate at given particle counts, and
# what holding the left button costs, from outside the process: A is held
# under Xvfb until a space-bar report gives the count, then the frames shown
# are counted in the X server (xprobe frames) and /proc gives the process's
# CPU time, with the button up and held in turn; the CPU time is also given
# by thread: the main thread's, the step's other threads', the renderer's.
# Usage: framerate.sh [--threads N] FLUID XPROBE [COUNT...]   (default counts: 10000 20000)
set -euo pipefail
fluidargs=()
if [ "${1:-}" = --threads ]; then
  fluidargs=(--threads "$2")
  shift 2
fi
FLUID=$1
XPROBE=$2
shift 2
counts=("$@")
[ $# -gt 0 ] || counts=(10000 20000)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=harness.sh
. "$here/harness.sh"

hz=$(getconf CLK_TCK)
cputicks() { awk '{ print $14 + $15 }' "/proc/$fluid_pid/stat"; }
# The CPU ticks of the process's threads in three groups: the main thread
# (input, its share of the step, the drawing), the step's other threads,
# and the renderer's (Mesa's llvmpipe-N).
groupticks() {
    local t main=0 step=0 gl=0 v
    for t in /proc/"$fluid_pid"/task/*; do
        v=$(awk '{ print $14 + $15 }' "$t/stat" 2>/dev/null) || continue
        if [ "${t##*/}" = "$fluid_pid" ]; then main=$((main + v))
        elif grep -q '^llvmpipe' "$t/comm" 2>/dev/null; then gl=$((gl + v))
        else step=$((step + v)); fi
    done
    echo "$main $step $gl"
}

# Counts frames for $1 seconds, with the left button held if $2 is given;
# prints the rate, the time and the CPU time per frame.
sample() {
    local seconds=$1 button=${2:-}
    local c1 c2 g1 g2 counted
    [ -z "$button" ] || xdotool mousedown 1
    c1=$(cputicks)
    g1=$(groupticks)
    counted=$("$XPROBE" frames "$win" "$seconds")
    c2=$(cputicks)
    g2=$(groupticks)
    [ -z "$button" ] || xdotool mouseup 1
    awk -v c="$counted" -v c1="$c1" -v c2="$c2" -v hz="$hz" -v s="$seconds" -v n="$(report_count)" -v b="${button:-up}" -v g1="$g1" -v g2="$g2" 'BEGIN {
        split(c, kv, /[= ]/); f = kv[2]
        split(g1, a, " "); split(g2, z, " ")
        printf "particles %6d  button %-4s  %6.1f frames/s  %6.2f ms/frame  %6.2f CPU ms/frame" \
            " (main %.2f, step threads %.2f, renderer %.2f)\n",
            n, b, f / s, 1000 * s / f, 1000 * (c2 - c1) / hz / f,
            1000 * (z[1] - a[1]) / hz / f, 1000 * (z[2] - a[2]) / hz / f, 1000 * (z[3] - a[3]) / hz / f }'
}

start_xvfb
start_fluid "${fluidargs[@]}"
# Pour near the top left; measure with the pointer in the empty top right,
# where the left button reaches no particle and only its queries cost.
for target in "${counts[@]}"; do
    xdotool mousemove --window "$win" 200 40
    xdotool keydown a
    while [ "$(report_count)" -lt "$target" ]; do sleep 1; done
    xdotool keyup a
    sleep 2
    xdotool mousemove --window "$win" 1010 10
    sleep 2
    for button in "" left "" left "" left; do sample 3 "$button"; done
done
xdotool key Escape

#!/usr/bin/env bash
# The window program under hostile input: A and both mouse buttons held while
# the pointer sweeps across the window and out of it on every side, for a
# while (60 s by default), then Escape. It must exit with status 0 and write
# nothing to standard error, so a sanitizer build fails here on any report.
# Usage: soak.sh FLUID [SECONDS]
set -euo pipefail
FLUID=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=harness.sh
. "$here/harness.sh"

start_xvfb
start_fluid

# The window sits at (128, 128) on the 1280 x 1024 screen; these are screen
# positions, so the sweep reaches 128 pixels past every edge of the client
# area, and the corners of the screen besides.
path=(
    300 300   700 500   1100 850  1279 1023  0 0      640 0
    1279 512  640 1023  0 512     160 160    1120 160 1120 864
    160 864   640 512   0 1023    1279 0     400 700  900 300
)

xdotool mousemove "${path[0]}" "${path[1]}"
sleep 0.2
xdotool keydown a mousedown 1 mousedown 3
start=$(date +%s)
n=0
while [ $(($(date +%s) - start)) -lt "$seconds" ]; do
    i=$(((n % (${#path[@]} / 2)) * 2))
    j=$((((n + 1) % (${#path[@]} / 2)) * 2))
    # Ten steps from one waypoint to the next, a frame or two apart.
    for s in 1 2 3 4 5 6 7 8 9 10; do
        x=$((path[i] + (path[j] - path[i]) * s / 10))
        y=$((path[i + 1] + (path[j + 1] - path[i + 1]) * s / 10))
        xdotool mousemove "$x" "$y"
        sleep 0.02
    done
    kill -0 "$fluid_pid" 2>/dev/null || fail "the program died while held"
    n=$((n + 1))
done
count=$(report_count)
echo "particles after ${seconds}s of pouring: $count"
xdotool keyup a mouseup 1 mouseup 3

xdotool key Escape
rc=0
timeout 60 tail --pid="$fluid_pid" -f /dev/null || fail "Escape did not end the program"
wait "$fluid_pid" || rc=$?
fluid_pid=""
[ "$rc" -eq 0 ] || fail "exit status $rc after Escape"
[ ! -s "$harness_tmp/err" ] || fail "the program wrote to standard error"
[ "$count" -gt 1 ] || fail "A poured nothing"
echo "PASS: window soak"

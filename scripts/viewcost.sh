#!/usr/bin/env bash
# What each view costs, in the window under a private Xvfb (Mesa's software
# renderer draws the frame): for each particle count, one fluid2d --panel
# --play of a pool of that many particles, then the views taken by turns
# with V (squares, liquid, speed, density, pressure, neighbours, and round
# again), SECONDS each: CPU time a frame from /proc (every thread of the
# process, the renderer's included) and the frames the X server saw
# (xprobe frames). The fluid runs on the default threads throughout; with
# --paused it is paused after settling, so that every frame draws the same
# particles and the views' difference is the drawing's alone.
# Usage: scripts/viewcost.sh [--paused] [ROUNDS SECONDS [COUNT...]] [-- BUILD_DIR]
#   (default: 3 rounds of 3 s at 5,000, 20,000 and 40,000 particles; build)
# Run it on a quiet machine: other work on the processors moves the figures.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
paused=""
if [ "${1:-}" = --paused ]; then
  paused=paused
  shift
fi
rounds=${1:-3}
seconds=${2:-3}
shift $(($# < 2 ? $# : 2))
counts=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do counts+=("$1"); shift; done
[ ${#counts[@]} -gt 0 ] || counts=(5000 20000 40000)
[ "${1:-}" != -- ] || shift
build=${1:-$here/build}
FLUID=$build/fluid2d
XPROBE=$build/tests/window/xprobe
out=${OUT:-$build/viewcost}
mkdir -p "$out"
# shellcheck source=../tests/window/harness.sh
. "$here/tests/window/harness.sh"
need Xvfb xdotool import
hz=$(getconf CLK_TCK)
views=(squares liquid speed density pressure neighbours)

# The page's pools: 200 particles a row 5 apart on the floor, above 28,000
# 250 a row 3.5 apart from the top; then two seconds to settle.
scene() {  # scene COUNT
  if [ "$1" -gt 28000 ]; then
    printf 'block 2 2 250 %d 3.5\nframes 120\n' $(($1 / 250))
  else
    printf 'block 2 %s 200 %d 5\nframes 120\n' "$(awk -v r=$(($1 / 200)) 'BEGIN { print 700 - 5 * r }')" $(($1 / 200))
  fi
  [ -z "$paused" ] || printf 'pause\n'
}

ticks() { awk '{ print $14 + $15 }' "/proc/$fluid_pid/stat"; }

uptime
start_xvfb
for count in "${counts[@]}"; do
  scene "$count" >"$harness_tmp/scene.rp"
  start_fluid --panel --play "$harness_tmp/scene.rp"
  xdotool mousemove --window "$win" 100 700
  sleep 4
  echo "$count particles${paused:+, paused}, the views by turns, $seconds s each, $rounds rounds:"
  table=$out/views$paused$count.txt
  : >"$table"
  for r in $(seq "$rounds"); do
    for v in "${views[@]}"; do
      t0=$(ticks)
      f=$("$XPROBE" frames "$win" "$seconds")
      t1=$(ticks)
      [ "$r" != 1 ] || import -window "$win" "$out/$v$paused$count.png"
      awk -v v="$v" -v f="$f" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v s="$seconds" 'BEGIN {
        split(f, kv, /[= ]/); n = kv[2];
        printf "  %-10s %6.3f CPU ms/frame  %5.1f frames/s\n", v, 1000 * (t1 - t0) / hz / n, n / s }' |
        tee -a "$table"
      xdotool key v
      sleep 0.5
    done
  done
  awk -v c="$count" '{ cpu[$1] = cpu[$1] " " $2; fps[$1] = fps[$1] " " $5 }
    function median(list,   a, n, i, j, t) { n = split(list, a, " ");
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    END { s = median(cpu["squares"]);
      split("squares liquid speed density pressure neighbours", order, " ");
      for (i = 1; i <= 6; i++) { v = order[i]; m = median(cpu[v]);
        printf "  median %-10s %6.3f CPU ms/frame (%+.3f against the squares)  %5.1f frames/s\n", v, m, m - s, median(fps[v]) } }' \
    "$table" | tee -a "$table"
  xdotool key Escape
  timeout 30 tail --pid="$fluid_pid" -f /dev/null || true
  wait "$fluid_pid" 2>/dev/null || true
  fluid_pid=""
done
stop_xvfb
uptime

#!/usr/bin/env bash
# What the panel costs at 20,000 particles, in the window under a private
# Xvfb (Mesa's software renderer draws both the fluid and the panel):
#   whole     fluid2d --play of a script (20,000 particles dropped as a block,
#             FRAMES frames, Escape), with and without --panel by turns:
#             CPU time a frame (user + system, every thread of the process,
#             the renderer's included) and frames a second (the frames over
#             the run's wall time, start-up included);
#   toggled   one fluid2d --panel --play, the panel shown and hidden (F1) by
#             turns, SECONDS each: CPU time a frame from /proc and the frames
#             the X server saw (xprobe frames); at the end of each shown
#             spell the window is read back into OUT/shownN.png, where the
#             panel's own frames a second can be read against the X
#             server's count printed beside it;
#   paused    the same with the fluid paused by the script after its first
#             second: every frame draws the 20,000 particles and presents
#             them, and no step's time varies from spell to spell, so that
#             the difference is the panel's alone. The fluid fills the
#             window, the panel's corner too.
# Usage: scripts/panelcost.sh [whole ROUNDS FRAMES | toggled|paused ROUNDS SECONDS] [BUILD_DIR]
#   (default: whole 3 600, toggled 4 5, paused 4 5; build)
# Run it on a quiet machine: other work on the processors moves both figures.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
modes=(whole toggled paused)
rounds=""
amount=""
if [ "${1:-}" = whole ] || [ "${1:-}" = toggled ] || [ "${1:-}" = paused ]; then
  modes=("$1")
  rounds=${2:?rounds}
  amount=${3:?frames or seconds}
  shift 3
fi
build=${1:-$here/build}
FLUID=$build/fluid2d
XPROBE=$build/tests/window/xprobe
out=${OUT:-$build/panelcost}
mkdir -p "$out"
# shellcheck source=../tests/window/harness.sh
. "$here/tests/window/harness.sh"
need Xvfb xdotool import
hz=$(getconf CLK_TCK)

# The fluid of the measure: the 20,000-particle pool's block, then frames.
scene() {  # scene FRAMES [paused]
  if [ -n "${2:-}" ]; then
    printf 'block 2 200 200 100 5\nframes 60\npause\nframes %d\nhit escape\nframes 1\n' "$1"
  else
    printf 'block 2 200 200 100 5\nframes %d\nhit escape\nframes 1\n' "$1"
  fi
}

whole() {  # whole ROUNDS FRAMES
  local frames=$2 r mode
  scene "$frames" >"$harness_tmp/scene.rp"
  start_xvfb
  echo "whole process, $frames frames at 20,000 particles, $1 rounds by turns:"
  for r in $(seq "$1"); do
    for mode in plain panel; do
      local args=(--play "$harness_tmp/scene.rp")
      [ $mode = plain ] || args=(--panel "${args[@]}")
      /usr/bin/time -f '%U %S %e' -o "$harness_tmp/time" "$FLUID" "${args[@]}" >/dev/null 2>"$harness_tmp/err" ||
        fail "fluid2d ${args[*]} failed"
      read -r u s e <"$harness_tmp/time"
      awk -v m=$mode -v u="$u" -v s="$s" -v e="$e" -v f="$frames" 'BEGIN {
        printf "  %-5s %6.3f CPU ms/frame  %5.1f frames/s  (user %.2f s, sys %.2f s, wall %.2f s)\n",
          m, 1000 * (u + s) / f, f / e, u, s, e }' | tee -a "$out/whole.txt"
    done
  done
  awk '{ cpu[$1] = cpu[$1] " " $2; fps[$1] = fps[$1] " " $5 }
    function median(list,   a, n, i, j, t) { n = split(list, a, " ");
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    END { p = median(cpu["plain"]); q = median(cpu["panel"]);
      printf "  medians: plain %.3f, panel %.3f CPU ms/frame: the panel %+.3f ms; %.1f and %.1f frames/s\n",
        p, q, q - p, median(fps["plain"]), median(fps["panel"]) }' <(tail -n $(($1 * 2)) "$out/whole.txt")
  stop_xvfb
}

toggled() {  # toggled ROUNDS SECONDS [paused]
  local seconds=$2 r state paused=${3:-}
  # Long enough for every spell and the settling before them.
  scene "$(awk -v r="$1" -v s="$seconds" 'BEGIN { printf "%d", ((2 * r * (s + 0.6) + 10) * 60 + 600) }')" $paused \
    >"$harness_tmp/scene.rp"
  start_xvfb
  start_fluid --panel --play "$harness_tmp/scene.rp"
  xdotool mousemove --window "$win" 100 700
  sleep 3
  ticks() { awk '{ print $14 + $15 }' "/proc/$fluid_pid/stat"; }
  echo "one process${paused:+, the fluid paused}, the panel shown and hidden by turns, $seconds s each:"
  for r in $(seq "$1"); do
    for state in shown hidden; do
      local t0 t1 f
      t0=$(ticks)
      f=$("$XPROBE" frames "$win" "$seconds")
      t1=$(ticks)
      [ $state = hidden ] || import -window "$win" "$out/shown$paused$r.png"
      awk -v st=$state -v f="$f" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v s="$seconds" -v r="$r" -v p="$paused" 'BEGIN {
        split(f, kv, /[= ]/); n = kv[2];
        printf "  %-6s %6.3f CPU ms/frame  %5.1f frames/s (X server: %s)%s\n", st, 1000 * (t1 - t0) / hz / n, n / s, f,
          st == "shown" ? "  [shown" p r ".png]" : "" }' | tee -a "$out/toggled$paused.txt"
      xdotool key F1
      sleep 0.5
    done
  done
  # Each shown spell against the hidden one after it: the machine's pace
  # drifts over minutes, less so over a pair.
  awk '$1 == "shown" { s = $2 } $1 == "hidden" { d = s - $2; n++; sum += d; sq += d * d; cs += s; ch += $2 }
    END { m = sum / n; se = n > 1 ? sqrt((sq - n * m * m) / (n - 1) / n) : 0
      printf "  means: shown %.3f, hidden %.3f CPU ms/frame: the panel %+.3f ms (standard error %.3f, %d pairs)\n",
        cs / n, ch / n, m, se, n }' <(tail -n $(($1 * 2)) "$out/toggled$paused.txt") | tee -a "$out/toggled$paused.txt"
  kill "$fluid_pid" 2>/dev/null || true
  wait "$fluid_pid" 2>/dev/null || true
  fluid_pid=""
  stop_xvfb
}

uptime
for mode in "${modes[@]}"; do
  case $mode in
    whole) whole "${rounds:-3}" "${amount:-600}" ;;
    toggled) toggled "${rounds:-4}" "${amount:-5}" ;;
    paused) toggled "${rounds:-4}" "${amount:-5}" paused ;;
  esac
done
uptime

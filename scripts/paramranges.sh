#!/usr/bin/env bash
# Checks that the fluid stays a fluid at the ends of every parameter's range
# (src/sim/parameters.h): a pool of COLS x ROWS particles settles for 400
# steps, the parameters are set, and after STEPS more every particle must
# still lie within the window (1024 x 768), allowing h (25 pixels) beyond
# its left and top edges, where the box's soft walls lie on the window's
# edge and a pool pressed against them sinks a little into them. Each case
# is one line of `set` commands (';' between commands): every end of every
# range with the others at their defaults, gravity's diagonals at its
# length, the softest corner and the presets; the cases run NJOBS at a
# time. PARAMCASES names a file of other cases, one a line.
# Usage: scripts/paramranges.sh [RUNNER [COLS ROWS STEPS [NJOBS [THREADS]]]]
#   full form (default): 200 x 50 particles, 10,000 steps, 3 jobs of 2 threads
#   CI's lighter form (the test parameter_ranges): RUNNER 100 25 1000 2 1
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runner=${1:-$here/build/fluid2d-replay}
cols=${2:-200}
rows=${3:-50}
steps=${4:-10000}
jobs=${5:-3}
threads=${6:-2}

cases=(
  "set default"
  "set gravity 0.035 0"
  "set gravity -0.035 0"
  "set gravity 0 0.035"
  "set gravity 0 -0.035"
  "set gravity 0.0247 0.0247"
  "set gravity -0.0247 0.0247"
  "set gravity 0.0247 -0.0247"
  "set gravity -0.0247 -0.0247"
  "set gravity 0 0"
  "set stiffness 0.002"
  "set stiffness 0.05"
  "set nearstiffness 0.02"
  "set nearstiffness 0.3"
  "set restdensity 2"
  "set restdensity 25"
  "set viscosity 0.2 0"
  "set viscosity 0 0.05"
  "set viscosity 0.2 0.05"
  "set stiffness 0.002; set nearstiffness 0.02; set restdensity 2"
  "set stiffness 0.004; set nearstiffness 0.05; set viscosity 0.1 0"
)

if [ -n "${PARAMCASES:-}" ]; then mapfile -t cases <"$PARAMCASES"; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check() {
  local n=$1 sets=$2
  {
    echo "block 2 200 $cols $rows 5"
    echo "frames 400"
    tr ';' '\n' <<<"$sets"
    echo "frames $steps"
    echo "dump decimal"
  } >"$work/$n.rp"
  local out
  if "$runner" --threads "$threads" "$work/$n.rp" >"$work/$n.out" 2>"$work/$n.err"; then
    out=$(awk '{ if (!($2 >= -25 && $2 <= 1024 && $3 >= -25 && $3 <= 768)) bad++ } END { print NR " particles, " bad + 0 " outside" }' "$work/$n.out")
  else
    out="the runner failed: $(head -1 "$work/$n.err")"
  fi
  rm -f "$work/$n.out"
  echo "$sets: $out" >"$work/$n.result"
}
n=0
for c in "${cases[@]}"; do
  check $n "$c" &
  n=$((n + 1))
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
done
wait
failed=0
for ((i = 0; i < n; i++)); do
  read -r line <"$work/$i.result"
  echo "$line"
  case $line in *" 0 outside") ;; *) failed=1 ;; esac
done
[ $failed = 0 ] && echo "every case kept every particle in the window" || echo "FAILED: particles left the window" >&2
exit $failed

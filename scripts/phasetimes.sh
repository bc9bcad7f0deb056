#!/usr/bin/env bash
# Each phase's fastest step on the settled pools, taken by turns from one or
# more builds so that a busy spell on the shared machine hits them alike.
# Prints the fastest of all rounds for every build and pool.
# Usage: scripts/phasetimes.sh [ROUNDS] [BUILD_DIR...]   (default: 5 build-bench)
# The pools are fluid2d-bench's (run scripts/bench.sh once to make them). A
# WebAssembly build (the web preset with -DFLUID_BENCH=ON) runs under node.
set -euo pipefail
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # emscripten's link needs it
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
shift || true
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=("$here/build-bench")
pools=$here/build-bench
# Builds of commits before the programs were named fluid2d have
# fluid-phasetimes instead.
name=()
for b in "${builds[@]}"; do
  n=fluid2d-phasetimes
  if [ -f "$b/CMakeCache.txt" ]; then
    cmake --build "$b" --target help | grep -w "$n" >/dev/null || n=fluid-phasetimes
    cmake --build "$b" -j"$(nproc)" --target "$n" >/dev/null
  elif [ ! -x "$b/bench/$n" ] && [ ! -f "$b/bench/$n.js" ]; then
    n=fluid-phasetimes
  fi
  if [ -f "$b/bench/$n.js" ]; then n="node $b/bench/$n.js"; else n=$b/bench/$n; fi
  name+=("$n")
done
for count in 1000 5000 20000 50000; do
  [ -f "$pools/pool$count.bin" ] || { echo "no pool of $count: run scripts/bench.sh first" >&2; exit 1; }
  steps=$((count >= 50000 ? 30 : 60))
  for b in "${builds[@]}"; do : > "$b/phasetimes.$count"; done
  for r in $(seq "$rounds"); do
    for i in "${!builds[@]}"; do
      b=${builds[$i]}
      ${name[$i]} "$pools/pool$count.bin" "$steps" >> "$b/phasetimes.$count"
    done
  done
  for b in "${builds[@]}"; do
    awk -v b="$b" -v n="$count" '{i=$11; s=$15; r=$19; if (NR==1||i<mi) mi=i; if (NR==1||s<ms) ms=s; if (NR==1||r<mr) mr=r}
      END {printf "%6d  %-40s integrate %.3f  search %.3f  relax %.3f  (sum %.3f)\n", n, b, mi, ms, mr, mi+ms+mr}' "$b/phasetimes.$count"
  done
done

#!/usr/bin/env bash
# Compares the two arithmetics of the working tree in one process: the
# simulation built with the x87 unit's extended precision (A) and with the
# portable one (B), stepped by turns from the same settled pool as
# scripts/abtimes.sh does, each phase timed; fails if their states ever
# differ. Needs a processor with the x87 unit (x86-64).
# Usage: scripts/abarith.sh [PARTICLES [STEPS]]   (default: 20000 300)
# The pools are fluid2d-bench's (run scripts/bench.sh once to make them).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-20000}
steps=${2:-300}
pool=$here/build-bench/pool$count.bin
[ -f "$pool" ] || { echo "no pool of $count: run scripts/bench.sh first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Release build's flags (CMakeLists.txt); the simulation's own on top.
flags=(-std=c++17 -O3 -DNDEBUG -ffp-contract=off -fno-fast-math)
simflags=(-fno-tree-slp-vectorize)
pids=()
for v in A B; do
  portable=0
  [ $v = B ] && portable=1
  mkdir -p "$work/obj$v"
  # The simulation, and the pool it may step on (bench/ab/world.cpp makes
  # one for more than one thread).
  for f in "$here"/src/sim/*.cpp "$here"/src/exec/*.cpp; do
    g++ "${flags[@]}" "${simflags[@]}" -DFLUID_ARITHMETIC_PORTABLE=$portable -Dfluid=fluid$v -I"$here/src" \
      -c "$f" -o "$work/obj$v/$(basename "$(dirname "$f")")_$(basename "$f" .cpp).o" &
    pids+=($!)
  done
  g++ "${flags[@]}" -DFLUID_ARITHMETIC_PORTABLE=$portable -Dfluid=fluid$v -I"$here/src" \
    -c "$here/bench/ab/world.cpp" -o "$work/obj$v/world.o" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
g++ "${flags[@]}" -pthread "$here/bench/ab/main.cpp" "$work"/objA/*.o "$work"/objB/*.o -o "$work/fluid2d-ab"
echo "A: x87 arithmetic, B: portable arithmetic (the working tree)"
"$work/fluid2d-ab" "$pool" "$steps"

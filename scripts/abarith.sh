#!/usr/bin/env bash
# Compares the two arithmetics of the working tree in one process: the
# simulation built with the x87 unit's extended precision (A) and with the
# portable one (B), stepped by turns from the same settled pool as
# scripts/abtimes.sh does, each phase timed; fails if their states ever
# differ. Needs a processor with the x87 unit (x86-64).
# Usage: scripts/abarith.sh [PARTICLES [STEPS]]   (default: 20000 300)
# The pools are fluid2d-bench's (run scripts/bench.sh once to make them); the
# program is the target fluid2d-abarith of the same Release build
# (bench/CMakeLists.txt).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-20000}
steps=${2:-300}
build=$here/build-bench
pool=$build/pool$count.bin
[ -f "$pool" ] || { echo "no pool of $count: run scripts/bench.sh first" >&2; exit 1; }

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFLUID_WINDOW=OFF -DFLUID_TESTS=OFF -DFLUID_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fluid2d-abarith >/dev/null
echo "A: x87 arithmetic, B: portable arithmetic (the working tree)"
"$build/bench/fluid2d-abarith" "$pool" "$steps"

#!/usr/bin/env bash
# Builds the Release benchmark and runs it: the step and its phases on settled
# pools of 1,000 to 50,000 particles, 5 repetitions, medians reported (the
# machine is shared; single runs are noisy). Extra arguments go to
# fluid2d-bench, e.g. --benchmark_filter='BM_step/20000'.
# Usage: scripts/bench.sh [BUILD_DIR] [fluid2d-bench options...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-bench
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then build=$1; shift; fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFLUID_WINDOW=OFF -DFLUID_TESTS=OFF -DFLUID_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fluid2d-bench fluid2d-replay >/dev/null
# The settled pools are kept in the build directory between runs.
FLUID_BENCH_POOLS=$build "$build/bench/fluid2d-bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.3 "$@"

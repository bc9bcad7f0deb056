#!/usr/bin/env bash
# Builds the simulation with the portable extended precision (plain C++, as
# on processors without the x87 unit) in build-portable and runs the tests
# there: the goldens, both scene hashes, the soak set and the unit tests
# must all pass with the same bits as the x87 build. Two exhaustive sweeps
# of q are left to the main build: they hold the double-precision shortcuts
# to the extended form over every distance, and the portable form is itself
# held to the x87 unit operation by operation (tests/extended_test.cpp).
# Then 8 generated scripts must give the bytes of the main build's x87
# runner. The benchmark and the window program are not built here.
# Usage: scripts/portable.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-portable

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFLUID_ARITHMETIC=portable \
  -DFLUID_BENCH=OFF -DFLUID_WINDOW=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" \
  -E '^fastarith\.q_(every_distance_from_0_to_25|batches_match_the_extended_form)$'

# Generated scripts (tests/cross/genscript.sh) against the main build's
# x87 runner, where there is one: the same bytes and exit status.
x87=$here/build/fluid2d-replay
cache=$here/build/CMakeCache.txt
if [ -x "$x87" ] && grep -q '^FLUID_LONG_DOUBLE_IS_X87:INTERNAL=1$' "$cache" 2>/dev/null &&
    grep -q '^FLUID_ARITHMETIC:STRING=\(auto\|x87\)$' "$cache"; then
  echo "== portable: generated scripts against $x87"
  bash "$here/tests/cross/samebytes.sh" "$build/generated" 1 8 "$x87" "$build/fluid2d-replay"
fi

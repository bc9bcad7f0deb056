#!/usr/bin/env bash
# The portable preset: the simulation with the portable extended precision
# (plain C++, as on processors without the x87 unit) in build-portable, and
# the tests there: the goldens, both scene hashes, the soak set and the unit
# tests must all pass with the same bits as the x87 build, and 8 generated
# scripts must give the bytes of the default build's runner. Two exhaustive
# sweeps of q are left to the default build: they hold the double-precision
# shortcuts to the extended form over every distance, and the portable form
# is itself held to the x87 unit operation by operation
# (tests/arith/extended_test.cpp). The benchmark and the window program are not
# built here.
# Usage: scripts/portable.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

# The default build's runner is the reference.
bash scripts/setup.sh
# The preset's configure, build and test in a chain (its workflow preset).
CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) CTEST_PARALLEL_LEVEL=$(nproc) cmake --workflow --preset portable

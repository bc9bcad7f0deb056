#!/usr/bin/env bash
# The tsan preset: the simulation, the runner and the tests built with clang
# under ThreadSanitizer in build-tsan, then what steps on several threads.
# The quick form (the default, for CI): the pool's and the threaded step's
# unit tests, the goldens on 1, 3 and 8 threads and the smaller soak
# scripts checked on three threads. --full runs every test under the
# sanitizer: the soak set, both scenes and the generated scripts on 1, 3
# and 8 threads included (half an hour or more on two cores). Any report of
# a data race fails.
# Usage: scripts/tsan.sh [--full]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
tests=tsan
case ${1:-} in
  "") ;;
  --full) tests=tsan-full ;;
  *) echo "usage: scripts/tsan.sh [--full]" >&2; exit 2 ;;
esac

bash scripts/setup.sh --packages
# The preset's configure, build and test in a chain (its workflow preset,
# tsan or tsan-full).
CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) CTEST_PARALLEL_LEVEL=$(nproc) cmake --workflow --preset "$tests"
echo "== tsan: no data race"

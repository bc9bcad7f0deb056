#!/usr/bin/env bash
# The fuzz preset: the fuzz targets built with clang and libFuzzer (under
# AddressSanitizer and UndefinedBehaviorSanitizer) in build-fuzz, each run
# for a bounded time as a test: the replay script reader from fuzz/corpus,
# then the step under hostile scenes, then (on x86-64) the x87 and portable
# arithmetics side by side on hostile scenes, then one thread and three
# side by side likewise, every particle compared after every frame. Any
# crash, hang, leak or sanitizer report fails; the input is kept in
# build-fuzz/fuzz/artifacts.
# Usage: scripts/fuzz.sh [SECONDS_READER [SECONDS_STEP [SECONDS_ARITH [SECONDS_THREADS]]]]
#        (default: 60 30 30 30)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup.sh --packages
cmake --preset fuzz -DFLUID_FUZZ_SECONDS="${1:-60};${2:-30};${3:-30};${4:-30}" >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
ctest --preset fuzz -j"$(nproc)"
echo "== fuzz: no crash, hang or report"

#!/usr/bin/env bash
# Sets up everything (Debian packages, build) and runs every test: the unit
# and replay tests, the window tests under Xvfb, then the sanitizer build with
# its hostile-input soak, and a bounded fuzzing run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup.sh build
echo "== tests"
ctest --test-dir build --output-on-failure -j"$(nproc)"

for stage in scripts/sanitize.sh scripts/fuzz.sh; do
  if [ -f "$stage" ]; then
    echo "== $stage"
    bash "$stage"
  fi
done
echo "== all tests passed"

#!/usr/bin/env bash
# The sanitize preset: everything built with clang under AddressSanitizer,
# UndefinedBehaviorSanitizer and the float-to-integer overflow check, in
# build-sanitize, then every test there: the unit tests, the golden replays
# (byte for byte), the hostile-input soak, the window program end to end and
# under A and both buttons for a minute. Any sanitizer report fails.
# Usage: scripts/sanitize.sh
#   FLUID_SAN_WINDOW=OFF: leave the window program out
#   FLUID_SOAK_SECONDS: how long the window program is soaked (default 60)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup.sh --packages
cmake --preset sanitize -DFLUID_WINDOW="${FLUID_SAN_WINDOW:-ON}" \
  -DFLUID_WINDOW_SOAK_SECONDS="${FLUID_SOAK_SECONDS:-60}" >/dev/null
cmake --build --preset sanitize -j"$(nproc)"
ctest --preset sanitize -j"$(nproc)"
echo "== sanitizer: all clean"

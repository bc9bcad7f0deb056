#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer, UndefinedBehaviorSanitizer
# and the float-to-integer overflow check, in build-san, then runs the unit
# tests, the golden replays (byte for byte), the hostile-input soak and, when
# the window program is built, its end-to-end run. Any sanitizer report fails.
# Usage: scripts/sanitize.sh [BUILD_DIR]   (default: build-san)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-san}
cd "$here"

sanflags="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The window program joins the build when its sources are there; set
# FLUID_SAN_WINDOW=OFF to leave it out.
window=${FLUID_SAN_WINDOW:-ON}

CC=clang CXX=clang++ cmake -S "$here" -B "$build" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g" \
  -DCMAKE_CXX_FLAGS="$sanflags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined,float-cast-overflow" \
  -DFLUID_TESTS=ON -DFLUID_BENCH=OFF -DFLUID_WINDOW="$window" >/dev/null
cmake --build "$build" -j"$(nproc)"

# Any report ends the process with a failure status; leaks count too. A
# process past 4 GiB is stopped with a report rather than left to exhaust the
# machine.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:hard_rss_limit_mb=4096
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Mesa's software driver leaks two small blocks of its own and is unloaded at
# exit, which leaves LeakSanitizer an unknown module it cannot suppress by
# name (a bare GLFW program shows the same). Loaded with the program, the
# driver stays until the end and its memory stays reachable. The window
# program is run through this wrapper; its own leaks are still found.
window_tests=""
if [ -x "$build/fluid2d" ]; then
  wrapper=$build/fluid2d-sanitized
  driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n1 || true)
  {
    echo '#!/bin/sh'
    if [ -n "$driver" ]; then echo "LD_PRELOAD=$driver; export LD_PRELOAD"; fi
    echo "exec '$build/fluid2d' \"\$@\""
  } >"$wrapper"
  chmod +x "$wrapper"
  window_tests="window_e2e|window_recordplay"
fi

echo "== sanitizer: unit tests and soak"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" ${window_tests:+-E "$window_tests"}

echo "== sanitizer: golden replays"
bash tests/goldens.sh "$build" "$build/fluid2d-replay"

if [ -n "$window_tests" ]; then
  echo "== sanitizer: window program end to end"
  for scenario in nodisplay session focus; do
    bash tests/window/e2e.sh "$scenario" "$wrapper" "$build/tests/window/xprobe"
  done
  echo "== sanitizer: recording, playing and pictures"
  for scenario in options record play picture; do
    bash tests/window/recordplay.sh "$scenario" "$wrapper" "$build/fluid2d-replay" "$build/tests/window/xprobe"
  done
  echo "== sanitizer: window program under A and both buttons for ${FLUID_SOAK_SECONDS:-60}s"
  bash tests/soak/window_soak.sh "$wrapper" "${FLUID_SOAK_SECONDS:-60}"
fi
echo "== sanitizer: all clean"

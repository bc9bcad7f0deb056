#!/usr/bin/env bash
# Runs every golden script through a fluid2d-replay and fails unless each gives
# exactly its expected output, exit status 0 and nothing on standard error.
# Usage: tests/goldens.sh WORKDIR COMMAND...
#   COMMAND...: the runner, e.g. build-san/fluid2d-replay, or an emulator and
#   the runner it runs
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$1
shift
mkdir -p "$work"
fail=0
for script in "$here"/testdata/golden/*.rp; do
  expect=${script%.rp}.out
  [ -f "$expect" ] || continue
  status=0
  "$@" "$script" >"$work/golden.out" 2>"$work/golden.err" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL $script: fluid2d-replay exited with $status"; cat "$work/golden.err"; fail=1; continue
  fi
  if [ -s "$work/golden.err" ]; then
    echo "FAIL $script: wrote to standard error"; cat "$work/golden.err"; fail=1; continue
  fi
  if ! cmp -s "$work/golden.out" "$expect"; then
    echo "FAIL $script: output differs from $expect"; fail=1; continue
  fi
  echo "ok   $script"
done
exit "$fail"

#!/usr/bin/env bash
# Runs a fuzz target for a bounded time. New inputs go to a scratch corpus in
# WORKDIR, so a committed one stays as it is; a failing input is kept in
# WORKDIR/artifacts. Any crash, hang (one input over 10 s), leak, input
# taking over 2 GiB or sanitizer report fails.
# Usage: run.sh TARGET WORKDIR SECONDS MAXLEN [LIBFUZZER ARGUMENTS...]
set -euo pipefail
target=$1 work=$2 seconds=$3 maxlen=$4
shift 4
name=$(basename "$target")
corpus=$work/corpus-$name log=$work/$name.log
rm -rf "$corpus"
mkdir -p "$corpus" "$work/artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "fuzzing $name for ${seconds}s"
if ! "$target" "$corpus" "$@" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$maxlen" -artifact_prefix="$work/artifacts/$name-" -print_final_stats=1 2>"$log"; then
  tail -n 60 "$log"
  echo "fuzz: $name failed; the input is kept in $work/artifacts/"
  exit 1
fi
grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" || true

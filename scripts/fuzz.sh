#!/usr/bin/env bash
# Builds the replay script reader's fuzz target with clang and libFuzzer in
# build-fuzz and runs it for a bounded time, starting from fuzz/corpus.
# Usage: scripts/fuzz.sh [SECONDS]   (default: 60)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=$here/build-fuzz
cd "$here"

CC=clang CXX=clang++ cmake -S "$here" -B "$build" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined,float-cast-overflow" \
  -DFLUID_FUZZ=ON -DFLUID_TESTS=OFF -DFLUID_BENCH=OFF -DFLUID_WINDOW=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target script_fuzz

# New inputs go to a scratch directory; the committed corpus stays as it is.
work=$build/corpus
rm -rf "$work" "$build/artifacts"
mkdir -p "$work" "$build/artifacts"
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== fuzzing the script reader for ${seconds}s"
# -timeout: an input taking over 10 s counts as a hang; -rss_limit_mb bounds
# what one input may allocate.
"$build/fuzz/script_fuzz" "$work" fuzz/corpus \
  -dict=fuzz/script.dict -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=4096 -artifact_prefix="$build/artifacts/" -print_final_stats=1 2>"$build/fuzz.log" || {
  status=$?
  tail -n 60 "$build/fuzz.log"
  echo "fuzz: failing input kept in $build/artifacts/"
  exit "$status"
}
grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)' "$build/fuzz.log" || true
echo "== fuzz: no crash, hang or report"

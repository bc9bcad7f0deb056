#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (under AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each for a bounded time:
# the replay script reader from fuzz/corpus, then the step under hostile
# scenes, then (on x86-64) the x87 and portable arithmetics side by side on
# hostile scenes, every particle compared after every frame. Any crash, hang, leak or sanitizer report fails.
# Usage: scripts/fuzz.sh [SECONDS_READER [SECONDS_STEP [SECONDS_ARITH]]]   (default: 60 30 30)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
reader_seconds=${1:-60}
step_seconds=${2:-30}
arith_seconds=${3:-30}
build=$here/build-fuzz
cd "$here"

CC=clang CXX=clang++ cmake -S "$here" -B "$build" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined,float-cast-overflow" \
  -DFLUID_FUZZ=ON -DFLUID_TESTS=OFF -DFLUID_BENCH=OFF -DFLUID_WINDOW=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target script_fuzz step_fuzz
arith=false
if grep -q arith_fuzz "$build/Makefile" 2>/dev/null; then
  arith=true
  cmake --build "$build" -j"$(nproc)" --target arith_fuzz
fi

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# fuzz TARGET SECONDS MAXLEN [FLAGS...]: new inputs go to a scratch corpus, so
# the committed one stays as it is; a failing input is kept in artifacts/.
fuzz() {
  local target=$1 seconds=$2 maxlen=$3
  shift 3
  local work=$build/corpus-$target log=$build/$target.log
  rm -rf "$work"
  mkdir -p "$work" "$build/artifacts"
  echo "== fuzzing $target for ${seconds}s"
  # -timeout: one input taking over 10 s counts as a hang; -rss_limit_mb
  # bounds the memory an input may take.
  if ! "$build/fuzz/$target" "$work" "$@" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$maxlen" -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 2>"$log"; then
    tail -n 60 "$log"
    echo "fuzz: $target failed; the input is kept in $build/artifacts/"
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" || true
}

fuzz script_fuzz "$reader_seconds" 4096 fuzz/corpus -dict=fuzz/script.dict
fuzz step_fuzz "$step_seconds" 512 -len_control=0
if $arith; then fuzz arith_fuzz "$arith_seconds" 512 -len_control=0; fi
echo "== fuzz: no crash, hang or report"

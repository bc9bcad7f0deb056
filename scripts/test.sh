#!/usr/bin/env bash
# Sets up everything (Debian packages, the default build) and runs every
# test: the default preset's tests (unit and replay tests, the goldens, the
# window tests under Xvfb), then the further stages below, each a script of
# its own that installs and fetches what its preset needs and runs it
# (cmake --preset X, cmake --build --preset X, ctest --preset X; the
# workflow preset X chains the three). At the end, a table: each stage's
# tests (those ctest ran, summed over its runs) and time, and the totals.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

logs=$(mktemp -d "${TMPDIR:-/tmp}/fluid-test.XXXXXX")
trap 'rm -rf "$logs"' EXIT
summary=()
alltests=0
allstart=$SECONDS

# run NAME COMMAND...: the command with its output shown and kept, then its
# line in the table.
run() {
  local name=$1 start=$SECONDS log=$logs/${#summary[@]}.log tests
  shift
  echo "== $name"
  "$@" 2>&1 | tee "$log"
  # A stage without ctest has no such line: grep finds nothing, and that is 0.
  tests=$({ grep -Eo 'tests failed out of [0-9]+' "$log" || true; } | awk '{ n += $NF } END { print n + 0 }')
  alltests=$((alltests + tests))
  echo "== $name: $((SECONDS - start)) s"
  summary+=("$(printf '%-34s %7d %7d s' "$name" "$tests" $((SECONDS - start)))")
}

bash scripts/setup.sh
run tests ctest --preset default -j"$(nproc)"

stages=(
  scripts/sanitize.sh
  scripts/fuzz.sh
  scripts/tsan.sh
  scripts/portable.sh
  scripts/library.sh
  scripts/package.sh
  "scripts/cross.sh windows-x64"
  "scripts/cross.sh aarch64-linux"
  "scripts/cross.sh web"
  "scripts/release.sh --ci"
)
for stage in "${stages[@]}"; do
  # shellcheck disable=SC2086
  run "$stage" bash $stage
done

echo "== summary"
printf '%-34s %7s %9s\n' stage tests time
printf '%s\n' "${summary[@]}"
printf '%-34s %7d %7d s\n' total "$alltests" $((SECONDS - allstart))
echo "== all tests passed"

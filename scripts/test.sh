#!/usr/bin/env bash
# Sets up everything (Debian packages, the default build) and runs every
# test: the default preset's tests (unit and replay tests, the goldens, the
# window tests under Xvfb), then the further stages below, each a script of
# its own that installs and fetches what its preset needs and runs it
# (cmake --preset X, cmake --build --preset X, ctest --preset X; the
# workflow preset X chains the three).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup.sh
echo "== tests"
start=$SECONDS
ctest --preset default -j"$(nproc)"
echo "== tests: $((SECONDS - start)) s"

# One line a stage; each prints how long it took.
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
  echo "== $stage"
  start=$SECONDS
  bash $stage
  echo "== $stage: $((SECONDS - start)) s"
done
echo "== all tests passed"

#!/usr/bin/env bash
# Sets up everything (Debian packages, build) and runs every test: the unit
# and replay tests, the window tests under Xvfb, then the further stages
# below, each a script of its own that installs what it needs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup.sh build
echo "== tests"
ctest --test-dir build --output-on-failure -j"$(nproc)"

# One line a stage; each prints how long it took.
stages=(
  scripts/sanitize.sh
  scripts/fuzz.sh
  scripts/portable.sh
  scripts/package.sh
  "scripts/cross.sh windows-x64"
  "scripts/cross.sh aarch64-linux"
)
for stage in "${stages[@]}"; do
  echo "== $stage"
  start=$SECONDS
  bash $stage
  echo "== $stage: $((SECONDS - start)) s"
done
echo "== all tests passed"

#!/usr/bin/env bash
# Cross-builds for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu and
# runs under qemu-aarch64 in user mode: the unit tests, the golden replays
# (byte for byte), the soak set, and generated scripts whose output must be
# the same bytes as this machine's fluid-replay gives. Installs what it
# needs with apt-get; GoogleTest for the target is built from the source
# Debian ships with libgtest-dev. Programs are linked statically, so qemu
# needs none of the target's libraries. The window program and the benchmark
# are left out.
# Usage: scripts/cross.sh aarch64-linux [BUILD_DIR]   (default: build-aarch64-linux)
#   FLUID_CROSS_SEEDS: how many generated scripts to compare (default 8)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build-aarch64-linux}
seeds=${FLUID_CROSS_SEEDS:-8}
cd "$here"
start=$SECONDS
lap=$SECONDS
laps=()
# mark NAME: notes the seconds since the last mark under NAME.
mark() {
  laps+=("$1 $((SECONDS - lap)) s")
  lap=$SECONDS
}

# cross compiler and emulator; GoogleTest's source; the host build.
packages=(g++-aarch64-linux-gnu qemu-user libgtest-dev googletest build-essential cmake)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "aarch64-linux: installing Debian packages: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -o DPkg::Lock::Timeout=600 -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "aarch64-linux: all Debian packages present"
fi
mark install

toolchain=$here/cmake/toolchains/aarch64-linux-gnu.cmake
target=$build/target   # GoogleTest for the target, installed here
jobs=$(nproc)

echo "== aarch64-linux: GoogleTest for the target"
cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
  -DCMAKE_INSTALL_PREFIX="$target" >/dev/null
cmake --build "$build/googletest" -j"$jobs" >/dev/null
cmake --install "$build/googletest" >/dev/null
mark googletest

echo "== aarch64-linux: cross build"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$target" \
  -DFLUID_TESTS=ON -DFLUID_BENCH=OFF -DFLUID_WINDOW=OFF -DFLUID_FUZZ=OFF >/dev/null
cmake --build "$build" -j"$jobs"
# ELF machine 183 (0xb7): AArch64.
[ "$(od -An -tx1 -j18 -N2 "$build/fluid-replay" | tr -d ' ')" = b700 ] || {
  echo "aarch64-linux: $build/fluid-replay is not an AArch64 program"; exit 1; }
mark "cross build"

echo "== aarch64-linux: fluid-replay for this machine, to compare with"
cmake -S "$here" -B "$build/host" -DCMAKE_BUILD_TYPE=Release \
  -DFLUID_TESTS=OFF -DFLUID_BENCH=OFF -DFLUID_WINDOW=OFF -DFLUID_FUZZ=OFF >/dev/null
cmake --build "$build/host" -j"$jobs" --target fluid-replay
mark "host build"

qemu=(qemu-aarch64)
echo "== aarch64-linux: unit tests and soak under ${qemu[*]}"
# The tests that check the arithmetic on millions of operands take minutes
# under the emulator; they run in every build on this machine and in the
# sanitizer build.
heavy=${FLUID_CROSS_SKIP:-}
ctest --test-dir "$build" --output-on-failure -j"$jobs" ${heavy:+-E "$heavy"}
mark "unit tests and soak"

echo "== aarch64-linux: golden replays under ${qemu[*]}"
fail=0
for script in testdata/golden/*.rp; do
  expect=${script%.rp}.out
  [ -f "$expect" ] || continue
  status=0
  "${qemu[@]}" "$build/fluid-replay" "$script" >"$build/golden.out" 2>"$build/golden.err" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL $script: fluid-replay exited with $status"; cat "$build/golden.err"; fail=1; continue
  fi
  if [ -s "$build/golden.err" ]; then
    echo "FAIL $script: wrote to standard error"; cat "$build/golden.err"; fail=1; continue
  fi
  if ! cmp -s "$build/golden.out" "$expect"; then
    echo "FAIL $script: output differs from $expect"; fail=1; continue
  fi
  echo "ok   $script"
done
[ "$fail" -eq 0 ]
mark goldens

echo "== aarch64-linux: $seeds generated scripts, here and under ${qemu[*]}"
bash tests/cross/samebytes.sh "$build/generated" 1 "$seeds" "$build/host/fluid-replay" \
  "${qemu[@]}" "$build/fluid-replay"
mark "generated scripts"

summary=$(printf '%s, ' "${laps[@]}")
echo "== aarch64-linux: all passed in $((SECONDS - start)) s (${summary%, })"

#!/usr/bin/env bash
# Cross-builds for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu and
# runs under qemu-aarch64 in user mode: the unit tests, the golden replays
# (byte for byte), the soak set, and generated scripts whose output must be
# the same bytes as this machine's fluid2d-replay gives. Installs what it
# needs with apt-get; GoogleTest for the target is built from the source
# Debian ships with libgtest-dev. Programs are linked statically, so qemu
# needs none of the target's libraries. The window program and the benchmark
# are left out.
# Usage: scripts/cross.sh aarch64-linux [BUILD_DIR]   (default: build-aarch64-linux)
#   FLUID_CROSS_SEEDS: how many generated scripts to compare (default 8)
#   FLUID_CROSS_FULL=1: run the slowest tests too (about 25 minutes more)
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
packages=(g++-aarch64-linux-gnu qemu-user libgtest-dev googletest build-essential cmake libpng-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "aarch64-linux: installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -o DPkg::Lock::Timeout=600 -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "aarch64-linux: all Debian packages present"
fi

toolchain=$here/cmake/toolchains/aarch64-linux-gnu.cmake
target=$build/target   # the target's libraries: libpng, zlib, GoogleTest
jobs=$(nproc)

# libpng and zlib for the target (the runner writes pictures): Debian's arm64
# packages, fetched with an apt state of their own under $build/apt, so the
# machine's package setup (its architectures, its lists) stays as it is, and
# unpacked into the target's prefix. Only the static libraries are kept.
if [ ! -f "$target/lib/libpng16.a" ] || [ ! -f "$target/lib/libz.a" ]; then
  echo "aarch64-linux: fetching libpng-dev and zlib1g-dev for arm64"
  apt=$build/apt
  rm -rf "$apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/x" "$target/include" "$target/lib"
  : >"$apt/status"
  aptopts=(-o APT::Architecture=arm64 -o APT::Architectures::=arm64 -o Dir::State::Lists="$apt/lists"
    -o Dir::Cache="$apt/cache" -o Dir::State::Status="$apt/status" -o APT::Sandbox::User=root)
  $sudo apt-get "${aptopts[@]}" update -qq
  (cd "$apt" && $sudo apt-get "${aptopts[@]}" download -qq libpng-dev zlib1g-dev)
  for deb in "$apt"/*.deb; do dpkg -x "$deb" "$apt/x"; done
  cp -a "$apt/x/usr/include/." "$target/include/"
  cp -a "$apt/x/usr/lib/aarch64-linux-gnu/"*.a "$target/lib/"
fi
mark install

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
  -DFLUID_TESTS=ON -DFLUID_BENCH=OFF -DFLUID_WINDOW=OFF -DFLUID_FUZZ=OFF | grep -i 'arithmetic' || true
cmake --build "$build" -j"$jobs"
# ELF machine 183 (0xb7): AArch64.
[ "$(od -An -tx1 -j18 -N2 "$build/fluid2d-replay" | tr -d ' ')" = b700 ] || {
  echo "aarch64-linux: $build/fluid2d-replay is not an AArch64 program"; exit 1; }
mark "cross build"

echo "== aarch64-linux: fluid2d-replay for this machine, to compare with"
cmake -S "$here" -B "$build/host" -DCMAKE_BUILD_TYPE=Release \
  -DFLUID_TESTS=OFF -DFLUID_BENCH=OFF -DFLUID_WINDOW=OFF -DFLUID_FUZZ=OFF | grep -i 'arithmetic' || true
cmake --build "$build/host" -j"$jobs" --target fluid2d-replay
mark "host build"

qemu=(qemu-aarch64)
# Under the emulator a step takes forty to sixty times as long as here. A
# few tests run for minutes there and are left out unless FLUID_CROSS_FULL=1:
# q checked on every distance and on batches (millions of operands each;
# every build on this machine and the sanitizer build run them), the progress
# line (a run timed to last seconds, at least 4,000 frames of 1,000
# particles, twice), and the hash of the 20,000-particle scene (two minutes).
# Every golden, the 50,000-particle scene's hash, the whole soak set and the
# generated scripts still run.
skip='^(fastarith\.q_every_distance_from_0_to_25|fastarith\.q_batches_match_the_extended_form|replay\.progress_on_a_terminal_only|replay_hash_pool20k)$'
[ "${FLUID_CROSS_FULL:-0}" = 1 ] && skip=""
echo "== aarch64-linux: unit tests and soak under ${qemu[*]}${skip:+ (the slowest left out)}"
ctest --test-dir "$build" --output-on-failure -j"$jobs" ${skip:+-E "$skip"}
mark "unit tests and soak"

echo "== aarch64-linux: golden replays under ${qemu[*]}"
bash tests/goldens.sh "$build" "${qemu[@]}" "$build/fluid2d-replay"
mark goldens

echo "== aarch64-linux: $seeds generated scripts, here and under ${qemu[*]}"
bash tests/cross/samebytes.sh "$build/generated" 1 "$seeds" "$build/host/fluid2d-replay" \
  "${qemu[@]}" "$build/fluid2d-replay"
mark "generated scripts"

summary=$(printf '%s, ' "${laps[@]}")
echo "== aarch64-linux: all passed in $((SECONDS - start)) s (${summary%, })"

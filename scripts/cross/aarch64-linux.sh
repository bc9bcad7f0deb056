#!/usr/bin/env bash
# 64-bit ARM Linux: fetches what the aarch64-linux preset needs and cannot
# fetch itself (Debian's cross compiler and emulator; libpng and zlib for
# arm64; GoogleTest built for the target from the source Debian ships with
# libgtest-dev), then cross-builds with Debian's g++-aarch64-linux-gnu in
# build-aarch64-linux and runs the tests under qemu-aarch64 in user mode:
# the unit tests, the golden replays (byte for byte), the soak set, and
# generated scripts whose output must be the same bytes as the default
# build's fluid2d-replay gives here. Programs are linked statically, so qemu
# needs none of the target's libraries. The window program and the benchmark
# are left out.
# Usage: scripts/cross.sh aarch64-linux
#   FLUID_CROSS_SEEDS: how many generated scripts to compare (default 8)
#   FLUID_CROSS_FULL=1: run the slowest tests too (about 25 minutes more)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$here/build-aarch64-linux
cd "$here"
start=$SECONDS
lap=$SECONDS
laps=()
# mark NAME: notes the seconds since the last mark under NAME.
mark() {
  laps+=("$1 $((SECONDS - lap)) s")
  lap=$SECONDS
}

# Cross compiler and emulator; GoogleTest's source.
bash scripts/debian-packages.sh aarch64-linux g++-aarch64-linux-gnu qemu-user libgtest-dev googletest
# The default build: its runner is the reference for the generated scripts.
bash scripts/setup.sh
mark "packages and the default build"

toolchain=$here/cmake/toolchains/aarch64-linux-gnu.cmake
target=$build/target   # the target's libraries: libpng, zlib, GoogleTest
jobs=$(nproc)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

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
if [ ! -f "$target/lib/libgtest.a" ]; then
  echo "== aarch64-linux: GoogleTest for the target"
  cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -DCMAKE_INSTALL_PREFIX="$target" >/dev/null
  cmake --build "$build/googletest" -j"$jobs" >/dev/null
  cmake --install "$build/googletest" >/dev/null
fi
mark "target libraries"

echo "== aarch64-linux: cross build"
cmake --preset aarch64-linux -DFLUID_GENERATED_SCRIPTS="${FLUID_CROSS_SEEDS:-8}" | grep -i 'arithmetic' || true
cmake --build --preset aarch64-linux -j"$jobs"
mark "cross build"

# Under the emulator a step takes forty to sixty times as long as here. A
# few tests run for minutes there and are left out unless FLUID_CROSS_FULL=1
# (the aarch64-linux-full test preset): q checked on every distance and on
# batches (millions of operands each; every build on this machine and the
# sanitizer build run them), the progress line (a run timed to last seconds,
# at least 4,000 frames of 1,000 particles, twice), and the hash of the
# 20,000-particle scene (two minutes). Every golden, the 50,000-particle
# scene's hash, the whole soak set and the generated scripts still run.
preset=aarch64-linux
[ "${FLUID_CROSS_FULL:-0}" = 1 ] && preset=aarch64-linux-full
echo "== aarch64-linux: the tests under qemu-aarch64 (test preset $preset)"
ctest --preset "$preset" -j"$jobs"
mark tests

summary=$(printf '%s, ' "${laps[@]}")
echo "== aarch64-linux: all passed in $((SECONDS - start)) s (${summary%, })"

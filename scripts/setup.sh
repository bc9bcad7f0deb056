#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need,
# skipping those already present, and configures and builds the project
# (the default preset).
# With --run, only what building and running the programs needs, and only
# the two programs are built. With --packages, the packages for everything
# and no build (the stages' scripts start so).
# Usage: scripts/setup.sh [--run | --packages] [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runonly=no
packagesonly=no
if [ "${1:-}" = "--run" ]; then runonly=yes; shift; fi
if [ "${1:-}" = "--packages" ]; then packagesonly=yes; shift; fi
build=${1:-$here/build}

# Building and running: compiler and build; GLFW and OpenGL with Mesa's
# drivers (for a machine without a vendor's); libpng for pictures; Dear ImGui
# (and the stb it is built with) for the panel.
runpackages=(
  build-essential cmake
  libglfw3-dev libgl1-mesa-dev libgl1-mesa-dri libglx-mesa0 libpng-dev libimgui-dev libstb-dev
)
# The tests and the benchmark besides: their libraries; tests in a real X
# server (Xvfb, X input events, the window's pixels read back); sanitizer
# and fuzzing builds.
testpackages=(
  libgtest-dev libbenchmark-dev
  libx11-dev libxdamage-dev xvfb xauth xdotool x11-apps imagemagick
  clang libclang-rt-14-dev
)

packages=("${runpackages[@]}")
[ $runonly = yes ] || packages+=("${testpackages[@]}")

bash "$here/scripts/debian-packages.sh" setup "${packages[@]}"
[ $packagesonly = no ] || exit 0

if [ $runonly = yes ]; then
  # The two programs alone. A build folder configured before keeps its
  # options (a developer's, with the tests on, stays so).
  [ -f "$build/CMakeCache.txt" ] ||
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFLUID_TESTS=OFF -DFLUID_BENCH=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target fluid2d fluid2d-replay
  exit 0
fi
cd "$here"
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)"

#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# skipping those already present, and configures and builds the project.
# Usage: scripts/setup.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

# compiler and build; tests and benchmark; window and OpenGL; tests in a real
# X server; sanitizer and fuzzing builds.
packages=(
  build-essential cmake
  libgtest-dev libbenchmark-dev
  libglfw3-dev libgl1-mesa-dev libgl1-mesa-dri libglx-mesa0 libx11-dev libpng-dev
  xvfb xauth xdotool x11-apps imagemagick libxdamage-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing Debian packages: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "setup: all Debian packages present"
fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)"

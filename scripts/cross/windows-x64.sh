#!/usr/bin/env bash
# Windows x64: fetches what the windows-x64 preset needs and cannot fetch
# itself (MinGW-w64 and wine from Debian; GLFW, libpng and Dear ImGui built
# for Windows from Debian's source packages), then cross-builds fluid2d-replay.exe and
# fluid2d.exe (statically linked) in build-windows-x64 and runs the tests under
# wine, in prefixes of their own there:
#   - the programs import system DLLs only;
#   - fluid2d-replay.exe gives the golden outputs byte for byte (from a file and
#     from standard input), the large scenes' hashes, a picture's PNG bytes,
#     and the same bytes and exit status as the default build's runner on
#     the soak scripts and on generated ones;
#   - the floating-point state set at start (from the MinGW-w64 runtime's own
#     start and from one that starts the x87 unit at 53 bits);
#   - 60 paced frames take one second with the 1 ms timer resolution;
#   - fluid2d.exe in Xvfb, driven by real X input: the window, pouring, the
#     report, the close request, Escape, recording, playing, pictures; and
#     no display; with --panel, the panel on screen, its keys and buttons,
#     and the close button.
# Usage: scripts/cross.sh windows-x64 [--build-only | --libraries] [GENERATED_SCRIPTS]
#   --build-only: the programs alone (and their imports checked), no wine
#   --libraries: GLFW, libpng and Dear ImGui for Windows alone, in build-windows-x64/deps
#   GENERATED_SCRIPTS: how many random scripts to compare (default: 30)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
buildonly=no
libsonly=no
case "${1:-}" in
--build-only) buildonly=yes && shift ;;
--libraries) buildonly=yes && libsonly=yes && shift ;;
esac
generated=${1:-30}
build=$here/build-windows-x64
started=$SECONDS
cd "$here"

phase_label=windows-x64
# shellcheck source=../phases.sh
source "$here/scripts/phases.sh"

phase "packages"
# The win32 thread model only: the programs start no threads. The tests need
# the default build besides (its runner is the reference for the generated
# scripts; its xprobe reads the window's pixels) and an X server.
packages=(g++-mingw-w64-x86-64-win32 libz-mingw-w64-dev binutils-mingw-w64-x86-64 dpkg-dev cmake)
if [ $buildonly = no ]; then
  bash scripts/setup.sh
  packages+=(wine64 xvfb xauth xdotool)
fi
bash scripts/debian-packages.sh windows-x64 "${packages[@]}"
toolchain=$here/cmake/toolchains/mingw-w64-x86_64.cmake

phase "libraries for Windows"
# GLFW and libpng from Debian's source packages (with Debian's patches),
# fetched with a source list of our own: the system's apt configuration is
# left as it is. zlib for MinGW-w64 is a Debian package.
deps=$build/deps
prefix=$deps/prefix
fetchsource() {  # fetchsource PACKAGE: unpacked into $deps/src/PACKAGE
  local apt=$deps/apt
  if [ ! -d "$apt/lists" ]; then
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
      >"$apt/sources.list"
  fi
  apt_opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root"
    -o "Debug::NoLocking=true")
  [ -n "$(ls "$apt/lists" | grep -v partial || true)" ] || apt-get "${apt_opts[@]}" update -qq
  rm -rf "$deps/dl-$1" "$deps/src/$1"
  mkdir -p "$deps/dl-$1" "$deps/src"
  (cd "$deps/dl-$1" && apt-get "${apt_opts[@]}" source --download-only -qq "$1" &&
    dpkg-source -q -x ./*.dsc "$deps/src/$1" 2>/dev/null)
}
crossbuild() {  # crossbuild PACKAGE CMAKE_OPTIONS...: built and installed into $prefix
  local package=$1
  shift
  cmake -S "$deps/src/$package" -B "$deps/build-$package" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
  cmake --build "$deps/build-$package" -j"$(nproc)" >/dev/null
  cmake --install "$deps/build-$package" >/dev/null
}
if [ ! -f "$prefix/lib/libglfw3.a" ]; then
  fetchsource glfw3
  crossbuild glfw3 -DBUILD_SHARED_LIBS=OFF -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
fi
if [ ! -f "$prefix/lib/libpng16.a" ]; then
  fetchsource libpng1.6
  crossbuild libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
fi
# Dear ImGui has no build of its own (Debian's builds every backend against
# system packages and takes stb from its libstb): the core and the OpenGL 2
# backend the panel uses, with the copies of stb_truetype and stb_rect_pack
# the sources carry, laid out as Debian's libimgui-dev lays it out
# (lib/libimgui.a, include/imgui/ with backends/). -O2, as Debian builds it.
# GCC 12 sees a memset in imgui_draw.cpp whose size it cannot bound (a
# vector's byte count) and warns: silenced. The library goes in last, so
# that its presence says the whole install is done.
if [ ! -f "$prefix/lib/libimgui.a" ]; then
  fetchsource imgui
  imgui=$deps/src/imgui
  rm -rf "$deps/build-imgui"
  mkdir -p "$deps/build-imgui" "$prefix/lib" "$prefix/include/imgui/backends"
  printf '%s\n' imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp backends/imgui_impl_opengl2.cpp |
    xargs -P "$(nproc)" -I{} sh -c 'x86_64-w64-mingw32-g++ -std=c++17 -O2 -Wno-stringop-overflow -I"$1" -c "$1/$2" -o "$3/$(basename "$2" .cpp).o"' \
      sh "$imgui" {} "$deps/build-imgui"
  install -m 0644 "$imgui"/*.h "$prefix/include/imgui/"
  install -m 0644 "$imgui/backends/imgui_impl_opengl2.h" "$prefix/include/imgui/backends/"
  x86_64-w64-mingw32-ar rcs "$deps/build-imgui/libimgui.a" "$deps/build-imgui"/*.o
  install -m 0644 "$deps/build-imgui/libimgui.a" "$prefix/lib/libimgui.a"
fi

if [ $libsonly = yes ]; then
  phase
  echo "== windows-x64: GLFW, libpng and Dear ImGui for Windows in $prefix ($((SECONDS - started)) s)"
  exit 0
fi

phase "build"
cmake --preset windows-x64 -DFLUID_GENERATED_SCRIPTS="$generated" >/dev/null
cmake --build --preset windows-x64 -j"$(nproc)"

if [ $buildonly = yes ]; then
  ctest --preset windows-x64 -R '^windows_imports$'
  phase
  echo "== windows-x64: built $build/fluid2d.exe and $build/fluid2d-replay.exe in $((SECONDS - started)) s"
  exit 0
fi

phase "tests under wine"
# Wine's servers end a few seconds after their last program; these are
# stopped at once.
export FLUID_WINEPREFIX=$build/wine
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo true)
stopwine() {
  for p in headless display; do
    [ ! -d "$FLUID_WINEPREFIX/$p" ] || WINEPREFIX=$FLUID_WINEPREFIX/$p "$wineserver" -k 2>/dev/null || true
  done
}
trap stopwine EXIT
ctest --preset windows-x64 -j"$(nproc)"

phase
echo "== windows-x64: all tests passed in $((SECONDS - started)) s"

#!/usr/bin/env bash
# Windows x64: cross-builds fluid2d-replay.exe and fluid2d.exe with MinGW-w64
# (statically linked; GLFW and libpng built for Windows from Debian's source
# packages) into build-windows-x64/, and tests them under wine in a private prefix
# there:
#   - the programs import system DLLs only;
#   - fluid2d-replay.exe gives the golden outputs byte for byte (from a file and
#     from standard input), the large scenes' hashes, and the same bytes and
#     exit status as the Linux build on the soak scripts and on generated ones;
#   - the floating-point state set at start (from the MinGW-w64 runtime's own
#     start and from one that starts the x87 unit at 53 bits);
#   - 60 paced frames take one second with the 1 ms timer resolution;
#   - fluid2d.exe in Xvfb, driven by real X input: the window, pouring, the
#     report, the close request, Escape; and no display.
# Usage: scripts/cross.sh windows-x64 [--build-only] [GENERATED_SCRIPTS]
#   --build-only: the programs alone, no wine and no tests
#   GENERATED_SCRIPTS: how many random scripts to compare (default: 30)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
buildonly=no
if [ "${1:-}" = "--build-only" ]; then
  buildonly=yes
  shift
fi
generated=${1:-30}
build=$here/build-windows-x64
started=$SECONDS
cd "$here"

phase_name=""
phase_start=$SECONDS
phase() {  # phase [NAME]: ends the phase under way, saying how long it took, and starts NAME
  [ -z "$phase_name" ] || echo "== windows-x64: $phase_name took $((SECONDS - phase_start)) s"
  phase_name=${1:-}
  phase_start=$SECONDS
  [ -z "$phase_name" ] || echo "== windows-x64: $phase_name"
}

phase "packages"
# The Linux build and its X test tools (the Linux runner is the reference
# for the generated scripts; xprobe reads the window's pixels).
# The win32 thread model only: the programs start no threads.
packages=(g++-mingw-w64-x86-64-win32 libz-mingw-w64-dev dpkg-dev cmake)
if [ $buildonly = no ]; then
  bash scripts/setup.sh "$here/build"
  packages+=(wine64 xvfb xauth xdotool)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "windows-x64: installing Debian packages: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
replay_linux=$here/build/fluid2d-replay
xprobe=$here/build/tests/window/xprobe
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

phase "build"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DFLUID_WINDOWS_PREFIX="$prefix" -DFLUID_TESTS=OFF -DFLUID_BENCH=OFF -DFLUID_SYSTEM_CHECKS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

# Beside the system's own DLLs, nothing: no MinGW runtime, no GLFW DLL.
for exe in fluid2d-replay.exe fluid2d.exe tests/system/systemcheck.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$build/$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
  foreign=$(echo "$dlls" | tr ' ' '\n' | grep -Ev '^(|kernel32|user32|gdi32|shell32|opengl32|winmm|msvcrt|advapi32)\.dll$|^$' || true)
  if [ -z "$foreign" ]; then ok "$exe imports only system DLLs: $dlls"; else fail "$exe imports $foreign"; fi
done

if [ $buildonly = yes ]; then
  phase
  [ "$failures" -eq 0 ] || exit 1
  echo "== windows-x64: built $build/fluid2d.exe and $build/fluid2d-replay.exe in $((SECONDS - started)) s"
  exit 0
fi

phase "wine prefix"
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  env -u DISPLAY "$wine" wineboot --init >/dev/null 2>&1 || true
  # The registry reaches the disk when the server stops.
  "$wineserver" -w
  [ -f "$WINEPREFIX/system.reg" ] || { echo "windows-x64: wine could not make a prefix in $WINEPREFIX" >&2; exit 1; }
fi
trap '"$wineserver" -k 2>/dev/null || true' EXIT

# Every wine start goes through wine-run. Wine's desktop process stays with
# the server, bound to the display it first met (or to none): a start on
# another display (each window test has its own X server) gets a fresh
# server.
cat >"$build/wine-run" <<EOF
#!/bin/sh
seen="\$WINEPREFIX/.display-of-server"
if [ "\$(cat "\$seen" 2>/dev/null)" != "\${DISPLAY:-none}" ]; then
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w
  echo "\${DISPLAY:-none}" >"\$seen"
fi
exec "$wine" "\$@"
EOF
chmod +x "$build/wine-run"
runwin() { env -u DISPLAY "$build/wine-run" "$@"; }

phase "fluid2d-replay.exe"
work=$build/work
rm -rf "$work"
mkdir -p "$work"
for script in testdata/golden/*.rp; do
  name=$(basename "$script" .rp)
  runwin "$build/fluid2d-replay.exe" "$script" >"$work/$name.out" 2>"$work/$name.err" || fail "$name: exit status $?"
  runwin "$build/fluid2d-replay.exe" <"$script" >"$work/$name.stdin.out" 2>>"$work/$name.err" || fail "$name from standard input: exit status $?"
  if cmp -s "$work/$name.out" "testdata/golden/$name.out" && cmp -s "$work/$name.stdin.out" "testdata/golden/$name.out"; then
    ok "golden $name: the same bytes"
  else
    fail "golden $name differs: $(cmp "$work/$name.out" "testdata/golden/$name.out" 2>&1 | head -n1)"
  fi
done

while read -r script hash; do
  [ -n "$script" ] || continue
  got=$(runwin "$build/fluid2d-replay.exe" "testdata/perf/$script" | sha256sum | cut -d' ' -f1)
  if [ "$got" = "$hash" ]; then ok "scene $script: the same hash"; else fail "scene $script: hash $got"; fi
done < <(grep -v '^#' testdata/perf/hashes.txt)

# A picture: the same PNG bytes as the Linux runner's (the same libpng and
# zlib settings), written in place of an older file.
mkdir -p "$work/picture-linux" "$work/picture-windows"
(cd "$work/picture-linux" && "$replay_linux" "$here/packaging/icon.rp" >/dev/null)
(cd "$work/picture-windows" && echo old >icon.png && runwin "$build/fluid2d-replay.exe" "$here/packaging/icon.rp" >/dev/null) ||
  fail "icon.rp: exit status $?"
if cmp -s "$work/picture-linux/icon.png" "$work/picture-windows/icon.png"; then
  ok "picture of packaging/icon.rp: the same bytes"
else
  fail "picture of packaging/icon.rp differs"
fi

# The same bytes and status as the Linux runner; error messages may differ
# in the system's wording, so standard error is not compared.
same_as_linux() {  # same_as_linux SCRIPT LABEL
  local s=$1 label=$2 rl=0 rw=0
  "$replay_linux" "$s" >"$work/linux.out" 2>/dev/null || rl=$?
  runwin "$build/fluid2d-replay.exe" "$s" >"$work/win.out" 2>/dev/null || rw=$?
  if [ "$rl" -eq "$rw" ] && cmp -s "$work/linux.out" "$work/win.out"; then
    return 0
  fi
  fail "$label: Linux status $rl, Windows $rw; $(cmp "$work/linux.out" "$work/win.out" 2>&1 | head -n1)"
  cp "$s" "$work/failed-$(basename "$s")"
  return 1
}
for script in testdata/soak/*.rp; do
  same_as_linux "$script" "soak $(basename "$script")" && ok "soak $(basename "$script"): the same bytes and status"
done
if bash tests/cross/samebytes.sh "$work/generated" 1 "$generated" "$replay_linux" \
    env -u DISPLAY "$build/wine-run" "$build/fluid2d-replay.exe"; then
  ok "$generated generated scripts: the same bytes and status"
else
  fail "generated scripts differ (kept in $work/generated)"
fi

phase "floating point and timer"
for check in systemcheck systemcheck53; do
  echo "-- $check fpu"
  runwin "$build/tests/system/$check.exe" fpu || fail "$check fpu"
done
echo "-- systemcheck pace"
runwin "$build/tests/system/systemcheck.exe" pace || fail "systemcheck pace"

phase "fluid2d.exe in Xvfb"
# The window tests run the program through a script that starts it under
# wine; wine keeps the process id, so the harness finds the window by it.
# The focus scenario is left out: with no window manager, wine does not take
# the keyboard back after the focus has been on another client's window.
cat >"$build/fluid2d-under-wine" <<EOF
#!/bin/sh
exec "$build/wine-run" "$build/fluid2d.exe" "\$@"
EOF
chmod +x "$build/fluid2d-under-wine"
for scenario in nodisplay session; do
  echo "-- window: $scenario"
  bash tests/window/e2e.sh "$scenario" "$build/fluid2d-under-wine" "$xprobe" || fail "window $scenario"
done
# Recording on Windows, replayed by the Linux runner to the same bytes;
# playing a script in the window; pictures against the Linux runner's.
for scenario in record play picture; do
  echo "-- window: $scenario"
  bash tests/window/recordplay.sh "$scenario" "$build/fluid2d-under-wine" "$replay_linux" "$xprobe" || fail "window $scenario"
done

phase
echo "== windows-x64: $((SECONDS - started)) s in all"
if [ "$failures" -ne 0 ]; then
  echo "== windows-x64: $failures failures" >&2
  exit 1
fi
echo "== windows-x64: all tests passed"

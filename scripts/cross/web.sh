#!/usr/bin/env bash
# The browser: fluid2d as a page and fluid2d-replay for node, built with
# Debian's emscripten in build-web (the web preset): index.html (the
# project's own, web/), fluid2d.js, fluid2d.wasm and the icon beside them;
# and the page's build with threads (the web-threads preset, configured in
# build-web-threads), fluid2d-threads.js, .wasm and .worker.js, written
# beside them, which the page loads where it is cross-origin isolated.
# Fetches what the preset needs and cannot fetch itself (emscripten,
# Chromium; zlib and libpng built for WebAssembly from Debian's source
# packages; puppeteer-core from npm, as pinned in tests/web), then runs the
# tests:
#   - under node, fluid2d-replay.js gives the golden outputs byte for byte
#     (from a file and from standard input), the large scenes' hashes, a
#     picture's PNG bytes, and the default build's bytes and exit status on
#     the soak scripts and on generated ones;
#   - in headless Chromium (tests/web/page_test.js): the page with real key
#     and mouse events, its pacing, its report, its recording replayed by
#     the default build's fluid2d-replay; served isolated and not, on 1, 2
#     and 4 threads; its layout at a laptop's size and others.
# The default build (build/) is made first if it is not there: its runner is
# the reference.
# Usage: scripts/cross.sh web [--build-only | --serve [PORT]]
#   --build-only: the page and the runner, no tests
#   --serve: build (what changed), then serve build-web on 127.0.0.1, port
#            PORT (default 8000), until Ctrl-C, cross-origin isolated (the
#            step on threads)
#   FLUID_WEB_SEEDS: how many generated scripts to compare (default 8)
#   FLUID_WEB_FULL=1: the fuller form: 30 generated scripts, and the page's
#            frames a second at 5,000 and 20,000 particles (bench/web/fps.js)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
mode=test
case "${1:-}" in
  --build-only) mode=build ;;
  --serve) mode=serve ;;
  "") ;;
  *) echo "usage: scripts/cross.sh web [--build-only | --serve [PORT]]" >&2; exit 2 ;;
esac
port=${2:-8000}
# The port is checked before anything is built: a bad one would otherwise
# be found only once the build is done.
if [ $mode = serve ] && ! { [[ $port =~ ^[0-9]{1,5}$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ]; }; then
  echo "scripts/cross.sh web: --serve wants a port from 1 to 65535, not '$port'" >&2
  exit 2
fi
build=$here/build-web
started=$SECONDS
cd "$here"
# Debian's emcc runs its JavaScript tools (acorn) under node, from Debian's
# module folder; the presets say so too, for whoever calls cmake directly.
export NODE_PATH=/usr/share/nodejs

phase_label=web
# shellcheck source=../phases.sh
source "$here/scripts/phases.sh"

phase "packages"
# node and npm may come from elsewhere than Debian (NodeSource's nodejs
# brings its own npm): installed from Debian only when missing.
packages=(emscripten cmake make dpkg-dev)
command -v node >/dev/null || packages+=(nodejs)
if [ $mode = test ]; then
  packages+=(chromium)
  command -v npm >/dev/null || packages+=(npm)
  bash scripts/setup.sh
fi
bash scripts/debian-packages.sh web "${packages[@]}"

phase "zlib and libpng for WebAssembly"
# From Debian's source packages (with Debian's patches), fetched with a
# source list and apt state of our own under build-web/deps: the system's
# apt configuration and its lock are left alone. emscripten's own ports
# (-sUSE_ZLIB, -sUSE_LIBPNG) would download from elsewhere, and Debian
# freezes their cache.
deps=$build/deps
prefix=$deps/prefix
fetchsource() {  # fetchsource PACKAGE: unpacked into $deps/src/PACKAGE
  local apt=$deps/apt
  local apt_opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root"
    -o "Debug::NoLocking=true")
  if [ ! -f "$apt/updated" ]; then
    rm -rf "$apt"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    local key=/usr/share/keyrings/debian-archive-keyring.gpg
    printf 'deb-src [signed-by=%s] http://deb.debian.org/debian %s main\n' "$key" bookworm "$key" bookworm-updates \
      >"$apt/sources.list"
    apt-get "${apt_opts[@]}" update -qq
    : >"$apt/updated"
  fi
  rm -rf "$deps/dl-$1" "$deps/src/$1"
  mkdir -p "$deps/dl-$1" "$deps/src"
  (cd "$deps/dl-$1" && apt-get "${apt_opts[@]}" source --download-only -qq "$1" &&
    dpkg-source -q -x ./*.dsc "$deps/src/$1" >/dev/null 2>&1)
}
# The programs' flags: no contraction into fused operations.
cflags="-O2 -ffp-contract=off"
# buildlibs PREFIX FLAGS: zlib and libpng into PREFIX, compiled with FLAGS
# besides cflags (the page with threads takes them compiled for shared
# memory, into a prefix of their own).
buildlibs() {
  local into=$1 flags="$cflags $2" name
  name=$(basename "$into")
  if [ ! -f "$into/lib/libz.a" ]; then
    [ -d "$deps/src/zlib" ] || fetchsource zlib
    # zlib's own configure: its CMake build makes a shared and a static libz
    # that emscripten cannot tell apart. Built in a copy of the source, as
    # configure writes into its tree, without the objects a build there
    # may have left (an older form of this script built in the source).
    rm -rf "$deps/build-zlib-$name"
    cp -r "$deps/src/zlib" "$deps/build-zlib-$name"
    find "$deps/build-zlib-$name" \( -name '*.o' -o -name '*.lo' -o -name '*.a' \) -delete
    (cd "$deps/build-zlib-$name" && CFLAGS="$flags" emconfigure ./configure --static --prefix="$into" &&
      emmake make -j"$(nproc)" libz.a && emmake make install) >"$deps/zlib-$name.log" 2>&1 ||
      { tail -n 20 "$deps/zlib-$name.log" >&2; echo "web: zlib failed to build; see $deps/zlib-$name.log" >&2; exit 1; }
  fi
  if [ ! -f "$into/lib/libpng16.a" ]; then
    [ -d "$deps/src/libpng1.6" ] || fetchsource libpng1.6
    # The toolchain file searches emscripten's own folders only: zlib is named
    # by its paths.
    (emcmake cmake -S "$deps/src/libpng1.6" -B "$deps/build-libpng-$name" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_INSTALL_PREFIX="$into" \
        -DZLIB_INCLUDE_DIR="$into/include" -DZLIB_LIBRARY="$into/lib/libz.a" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DPNG_FRAMEWORK=OFF &&
      cmake --build "$deps/build-libpng-$name" -j"$(nproc)" && cmake --install "$deps/build-libpng-$name") \
      >"$deps/libpng-$name.log" 2>&1 ||
      { tail -n 20 "$deps/libpng-$name.log" >&2; echo "web: libpng failed to build; see $deps/libpng-$name.log" >&2; exit 1; }
  fi
}
buildlibs "$prefix" ""
buildlibs "$deps/prefix-threads" "-pthread"

phase "build"
seeds=${FLUID_WEB_SEEDS:-8}
[ "${FLUID_WEB_FULL:-0}" != 1 ] || seeds=${FLUID_WEB_SEEDS:-30}
cmake --preset web -DFLUID_GENERATED_SCRIPTS="$seeds" >/dev/null
cmake --build --preset web -j"$(nproc)"
# The page with threads, into build-web beside the page without them.
cmake --preset web-threads >/dev/null
cmake --build --preset web-threads -j"$(nproc)"
pagesize() {  # pagesize FILE...: the bytes, and gzipped
  local gz=0 f
  for f in "$@"; do gz=$((gz + $(gzip -9c "$build/$f" | wc -c))); done
  echo "$(cd "$build" && cat "$@" | wc -c) bytes, $gz gzipped"
}
echo "web: the page is $(pagesize index.html fluid2d.js fluid2d.wasm fluid2d.png);" \
  "with threads $(pagesize index.html fluid2d-threads.js fluid2d-threads.worker.js fluid2d-threads.wasm fluid2d.png)"

if [ $mode = serve ]; then
  phase
  exec node tests/web/serve.js "$build" "$port"
fi
if [ $mode = build ]; then
  phase
  echo "== web: built $build/index.html and $build/fluid2d-replay.js in $((SECONDS - started)) s"
  exit 0
fi

phase "puppeteer-core"
# As pinned in tests/web/package-lock.json; again only when the lock changed.
npm=$build/npm
if ! cmp -s tests/web/package-lock.json "$npm/package-lock.json" || [ ! -d "$npm/node_modules/puppeteer-core" ]; then
  rm -rf "$npm"
  mkdir -p "$npm"
  cp tests/web/package.json tests/web/package-lock.json "$npm/"
  (cd "$npm" && npm ci --no-audit --no-fund --loglevel=error)
fi

phase "tests under node and in Chromium"
ctest --preset web -j"$(nproc)"
if [ "${FLUID_WEB_FULL:-0}" = 1 ]; then
  phase "the page's frames a second (SwiftShader draws on the processor)"
  NODE_PATH=$npm/node_modules node bench/web/fps.js "$build" 5000 20000
fi

phase
echo "== web: all tests passed in $((SECONDS - started)) s"

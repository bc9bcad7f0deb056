#!/usr/bin/env bash
# The library preset: libfluid2d and the runner built in build-library, the
# C interface's tests there; then the library installed under a prefix
# (cmake --install) and used as a user of it would, knowing nothing but the
# prefix: a C program built with `cc $(pkg-config --cflags --libs fluid2d)`
# runs every golden script and prints the runner's bytes; a CMake project
# with find_package(fluid2d) builds it against the shared and the static
# library, which do the same; the shared library exports the interface's
# symbols alone, under its version node.
# Usage: scripts/library.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=$here/build-library

bash scripts/debian-packages.sh library build-essential cmake pkgconf libpng-dev
CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) CTEST_PARALLEL_LEVEL=$(nproc) cmake --workflow --preset library

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "library.sh: $*" >&2; exit 1; }
ok() { echo "ok: $*"; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export LD_LIBRARY_PATH=$prefix/lib
[ "$(pkg-config --modversion fluid2d)" = "$(sed -n 's/^project(fluid2d VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
    fail "pkg-config gives version $(pkg-config --modversion fluid2d)"

# The exported symbols: the interface's functions, each under FLUID2D_1.
so=$prefix/lib/libfluid2d.so.1
[ "$(readelf -d "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" = libfluid2d.so.1 ] || fail "the soname is not libfluid2d.so.1"
nm -D --defined-only "$so" | awk '$2 != "A" { print $3 }' | sort >"$tmp/exported"
sed -n 's/^FLUID2D_API [^(]*[ *]\(fluid2d_[a-z]*\)(.*/\1@@FLUID2D_1/p' include/fluid2d/fluid2d.h | sort >"$tmp/declared"
diff "$tmp/declared" "$tmp/exported" || fail "libfluid2d.so.1 exports other symbols than the header declares"
ok "libfluid2d.so.1 exports the header's $(wc -l <"$tmp/declared") functions and nothing else"

goldens() {  # goldens PROGRAM [ARGS...]: every golden script, the runner's bytes
    local script
    for script in testdata/golden/*.rp; do
        "$@" "$script" >"$tmp/out" || fail "$* $script failed"
        cmp -s "$tmp/out" "${script%.rp}.out" || fail "$* $script: not the runner's bytes"
    done
}

# A C program against the installed package alone.
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -o "$tmp/replay" tests/api/replay.c $(pkg-config --cflags --libs fluid2d)
goldens "$tmp/replay"
goldens "$tmp/replay" --lines --threads 3
ok "cc \$(pkg-config --cflags --libs fluid2d): $(ls testdata/golden/*.rp | wc -l) golden scripts byte for byte"

# A CMake project with find_package(fluid2d).
cmake -S tests/api/consumer -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/consumer" >/dev/null
ldd "$tmp/consumer/replay_static" | grep -q libfluid2d && fail "replay_static links libfluid2d.so"
goldens "$tmp/consumer/replay_shared"
goldens "$tmp/consumer/replay_static" --threads 2
ok "find_package(fluid2d): fluid2d::fluid2d and fluid2d::fluid2d_static give the golden bytes"

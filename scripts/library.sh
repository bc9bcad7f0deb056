#!/usr/bin/env bash
# The library preset: libfluid2d and the runner built in build-library, the
# C interface's tests there; then the library installed under a prefix
# (cmake --install) and used as a user of it would, knowing nothing but the
# prefix: a C program built with `cc $(pkg-config --cflags --libs fluid2d)`
# runs every golden script and prints the runner's bytes; a CMake project
# with find_package(fluid2d) builds it against the shared and the static
# library, which do the same; the shared library exports the interface's
# symbols alone, under its version node. The Python module: its tests from
# the build tree (in the preset's), then from `pip install .` in a virtual
# environment, then from the Debian package python3-fluid2d installed with
# libfluid2d1 (lintian clean), whose dam break example draws its picture.
# Usage: scripts/library.sh
# Installs and removes python3-fluid2d and libfluid2d1 on this machine: run
# it as root (or as a user who may sudo) where that is wanted.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=$here/build-library

bash scripts/debian-packages.sh library build-essential cmake pkgconf libpng-dev dpkg-dev file lintian \
  pybind11-dev python3-dev python3-venv python3-numpy python3-pytest python3-matplotlib python3-vtk9
# Debian's python3, whose packages (numpy, pytest) the tests use, whatever
# python3 comes first on the PATH.
py=/usr/bin/python3
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) CTEST_PARALLEL_LEVEL=$(nproc) cmake --workflow --preset library

tmp=$(mktemp -d)
installed=""
cleanup() {
    if [ -n "$installed" ]; then
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=600 \
            python3-fluid2d libfluid2d1 >/dev/null 2>&1 || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "library.sh: $*" >&2; exit 1; }
ok() { echo "ok: $*"; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$prefix/$(sed -n 's/^FLUID_LIBDIR:STRING=//p' "$build/CMakeCache.txt")
export PKG_CONFIG_PATH=$libdir/pkgconfig
export LD_LIBRARY_PATH=$libdir
[ "$(pkg-config --modversion fluid2d)" = "$(sed -n 's/^project(fluid2d VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
    fail "pkg-config gives version $(pkg-config --modversion fluid2d)"

# The exported symbols: the interface's functions, each under FLUID2D_1.
so=$libdir/libfluid2d.so.1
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

# The Python module from `pip install .`, the library compiled into it.
"$py" -m venv --system-site-packages "$tmp/venv"
(cd "$tmp" && "$tmp/venv/bin/pip" install -q --no-build-isolation "$here") >"$tmp/pip.log" 2>&1 ||
    { cat "$tmp/pip.log" >&2; fail "pip install ."; }
where=$(cd "$tmp" && "$tmp/venv/bin/python" -c 'import fluid2d; print(fluid2d.__file__)')
[[ $where == "$tmp/venv/"* ]] || fail "the virtual environment imports fluid2d from $where"
(cd "$tmp" && "$tmp/venv/bin/python" -m pytest -q -p no:cacheprovider "$here/python/tests") || fail "pytest after pip install ."
ok "pip install .: the module's tests pass on it"

# python3-fluid2d, with the library's package it needs.
rm -rf "$build/_cpack"
(cd "$build" && cpack -G DEB -B "$build/_cpack" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; fail "cpack"; }
debs=("$build"/_cpack/libfluid2d1_*.deb "$build"/_cpack/python3-fluid2d_*.deb)
for deb in "${debs[@]}"; do [ -f "$deb" ] || fail "cpack made no $(basename "$deb")"; done
echo "package: $(basename "${debs[1]}"): $(stat -c %s "${debs[1]}") bytes, Depends: $(dpkg-deb -f "${debs[1]}" Depends)"
lintian "${debs[1]}" >"$tmp/lintian" 2>&1 || true
sed 's/^/lintian: /' "$tmp/lintian"
! grep -q '^E: ' "$tmp/lintian" || fail "lintian reports errors on python3-fluid2d"
[ -z "$(grep '^W: ' "$tmp/lintian" | grep -v 'initial-upload-closes-no-bugs' || true)" ] || fail "lintian warns on python3-fluid2d"
ok "lintian: python3-fluid2d, no errors, no unexplained warnings"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${debs[@]}" \
    >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; fail "apt-get install python3-fluid2d"; }
installed=yes
where=$(cd "$tmp" && env -u PYTHONPATH "$py" -c 'import fluid2d; print(fluid2d.__file__)')
[ "$where" = /usr/lib/python3/dist-packages/fluid2d/__init__.py ] || fail "Debian's python3 imports fluid2d from $where"
(cd "$tmp" && env -u PYTHONPATH "$py" -m pytest -q -p no:cacheprovider "$here/python/tests") || fail "pytest on python3-fluid2d"
(cd "$tmp" && env -u PYTHONPATH "$py" "$here/examples/dambreak.py" "$tmp/dambreak.png") || fail "examples/dambreak.py"
[ -s "$tmp/dambreak.png" ] || fail "examples/dambreak.py drew nothing"
ok "python3-fluid2d installed: the module's tests pass, the dam break draws its picture"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=600 python3-fluid2d libfluid2d1 \
    >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; fail "apt-get remove python3-fluid2d"; }
installed=""
[ ! -e /usr/lib/python3/dist-packages/fluid2d ] || fail "/usr/lib/python3/dist-packages/fluid2d is left behind"
ok "python3-fluid2d and libfluid2d1 removed"

#!/usr/bin/env bash
# Builds the Debian package and checks it as a user would meet it: lintian,
# then installed with apt-get, the installed runner on the golden scripts,
# both manual pages through man, the desktop entry, the installed window
# program under Xvfb ended with Escape, and finally removed without a trace.
# All of that beside Debian's own package `fluid`, a different program of
# a similar name, which must still work and be intact afterwards.
# Also checks what `cmake --install` puts under a prefix.
# Usage: scripts/package.sh [BUILD_DIR]   (default: build)
# Installs and removes the package `fluid2d` on this machine, and Debian's
# `fluid` when it is not there yet (removed again at the end, with what it
# brought): run it as root (or as a user who may sudo) on a machine where
# that is wanted.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
cd "$here"

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# lintian; dpkg-shlibdeps and file for the computed dependencies; man;
# desktop-file-validate.
bash scripts/debian-packages.sh package lintian dpkg-dev file man-db desktop-file-utils
bash scripts/setup.sh "$build"

FLUID=""
XPROBE=$build/tests/window/xprobe
# shellcheck source=../tests/window/harness.sh
. "$here/tests/window/harness.sh"
installed=""
libinstalled=""
# The packages this script installed for Debian's fluid, removed at the end.
theirs_added=()
cleanup() {
    if [ -n "$installed" ]; then
        $sudo apt-get remove -y -qq -o DPkg::Lock::Timeout=600 fluid2d >/dev/null 2>&1 || true
    fi
    if [ -n "$libinstalled" ]; then
        $sudo apt-get remove -y -qq -o DPkg::Lock::Timeout=600 libfluid2d-dev libfluid2d1 >/dev/null 2>&1 || true
    fi
    if [ ${#theirs_added[@]} -gt 0 ]; then
        $sudo apt-get remove -y -qq -o DPkg::Lock::Timeout=600 "${theirs_added[@]}" >/dev/null 2>&1 || true
    fi
    harness_cleanup
}
trap cleanup EXIT
ok() { echo "ok: $*"; }

# --- what `cmake --install` puts under a prefix
prefix=$harness_tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$prefix" && find . -type f | sort) >"$harness_tmp/prefix.list"
cat >"$harness_tmp/prefix.want" <<'LIST'
./bin/fluid2d
./bin/fluid2d-replay
./include/fluid2d/fluid2d.h
./LIBDIR/cmake/fluid2d/fluid2dConfig.cmake
./LIBDIR/cmake/fluid2d/fluid2dConfigVersion.cmake
./LIBDIR/cmake/fluid2d/fluid2dTargets-release.cmake
./LIBDIR/cmake/fluid2d/fluid2dTargets.cmake
./LIBDIR/libfluid2d.a
./LIBDIR/libfluid2d.so.1.0.0
./LIBDIR/pkgconfig/fluid2d.pc
./share/applications/fluid2d.desktop
./share/doc/fluid2d/LICENSE
./share/doc/fluid2d/README.md
./share/doc/fluid2d/examples/animation.rp
./share/doc/fluid2d/examples/coincident.rp
./share/doc/fluid2d/examples/drop.rp
./share/doc/fluid2d/examples/mouse.rp
./share/doc/fluid2d/examples/reports.rp
./share/doc/fluid2d/examples/walls.rp
./share/icons/hicolor/128x128/apps/fluid2d.png
./share/icons/hicolor/256x256/apps/fluid2d.png
./share/icons/hicolor/48x48/apps/fluid2d.png
./share/man/man1/fluid2d-replay.1
./share/man/man1/fluid2d.1
LIST
# The library's folder is the machine's multiarch one (lib/x86_64-linux-gnu).
libdir=$(sed -n 's/^FLUID_LIBDIR:STRING=//p' "$build/CMakeCache.txt")
sed -i "s|/LIBDIR/|/$libdir/|" "$harness_tmp/prefix.want"
diff "$harness_tmp/prefix.want" "$harness_tmp/prefix.list" || fail "cmake --install put other files than these"
ok "cmake --install: $(wc -l <"$harness_tmp/prefix.list") files under the prefix"

# --- the packages: the programs, the library, its development files
rm -f "$build"/fluid2d_*.deb "$build"/libfluid2d*.deb
(cd "$build" && cpack -G DEB >"$harness_tmp/cpack.log" 2>&1) || { cat "$harness_tmp/cpack.log" >&2; fail "cpack"; }
debs=("$build"/fluid2d_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no fluid2d_*.deb"
deb=${debs[0]}
libdebs=("$build"/libfluid2d1_*.deb "$build"/libfluid2d-dev_*.deb)
for libdeb in "${libdebs[@]}"; do [ -f "$libdeb" ] || fail "cpack made no $(basename "$libdeb")"; done
for d in "$deb" "${libdebs[@]}"; do
    echo "package: $(basename "$d"): $(stat -c %s "$d") bytes, Installed-Size $(dpkg-deb -f "$d" Installed-Size) KiB"
done
version=$(dpkg-deb -f "$deb" Version)
echo "package: $(basename "$deb"), Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'libglfw3' || fail "the computed dependencies lack GLFW"

# lintian: no error, and no warning but those kept on purpose:
#   initial-upload-closes-no-bugs: the changelog's one entry closes no
#     Debian bug; the package is the project's own, not an upload to Debian.
kept_warnings='initial-upload-closes-no-bugs'
lintian --display-info "$deb" "${libdebs[@]}" >"$harness_tmp/lintian" 2>&1 || true
sed 's/^/lintian: /' "$harness_tmp/lintian"
if grep -q '^E: ' "$harness_tmp/lintian"; then fail "lintian reports errors"; fi
unexplained=$(grep '^W: ' "$harness_tmp/lintian" | grep -Ev "^W: (fluid2d|libfluid2d1|libfluid2d-dev): ($kept_warnings)( |$)" || true)
[ -z "$unexplained" ] || fail "lintian reports a warning not explained here: $unexplained"
ok "lintian: no errors, no unexplained warnings"

# --- Debian's own fluid, a different program, installed first: ours goes
# in beside it and out again without touching it.
if ! dpkg-query -W -f='${Status}' fluid 2>/dev/null | grep -q "install ok installed"; then
    dpkg-query -W -f='${Package}\n' | sort >"$harness_tmp/before"
    $sudo apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 fluid \
        >"$harness_tmp/apt.log" 2>&1 || { cat "$harness_tmp/apt.log" >&2; fail "apt-get install fluid (Debian's)"; }
    dpkg-query -W -f='${Package}\n' | sort >"$harness_tmp/after"
    mapfile -t theirs_added < <(comm -13 "$harness_tmp/before" "$harness_tmp/after")
fi
theirs_version=$(dpkg-query -W -f='${Version}' fluid)
theirs_sum=$(sha256sum /usr/bin/fluid | cut -d' ' -f1)
# Debian's fluid works: it compiles a user-interface file without a display.
theirs_works() {
    local dir=$harness_tmp/theirs
    rm -rf "$dir" && mkdir -p "$dir"
    printf '# data file for the Fltk User Interface Designer (fluid)\nversion 1.0308\nheader_name {.h}\ncode_name {.cxx}\n' >"$dir/ui.fl"
    (cd "$dir" && env -u DISPLAY timeout 20 /usr/bin/fluid -c ui.fl) >/dev/null 2>&1 && [ -s "$dir/ui.cxx" ] && [ -s "$dir/ui.h" ]
}
# Debian's fluid is intact: its version, its files as dpkg installed them.
theirs_intact() {
    [ "$(dpkg-query -W -f='${Version}' fluid 2>/dev/null)" = "$theirs_version" ] || fail "Debian's fluid $1: now '$(dpkg-query -W -f='${Version}' fluid 2>/dev/null)', was $theirs_version"
    dpkg --verify fluid >"$harness_tmp/verify" 2>&1 || { cat "$harness_tmp/verify" >&2; fail "Debian's fluid $1: dpkg --verify fails"; }
    if [ -s "$harness_tmp/verify" ]; then cat "$harness_tmp/verify" >&2; fail "Debian's fluid $1: dpkg --verify reports changes"; fi
    [ "$(sha256sum /usr/bin/fluid | cut -d' ' -f1)" = "$theirs_sum" ] || fail "Debian's fluid $1: /usr/bin/fluid changed"
    theirs_works || fail "Debian's fluid $1: fluid -c no longer works"
}
theirs_intact "before ours"
ok "Debian's fluid $theirs_version installed and working"

# --- installed as a user installs it: apt-get with -y, which refuses to
# downgrade or remove another package.
$sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")" >"$harness_tmp/apt.log" 2>&1 ||
    { cat "$harness_tmp/apt.log" >&2; fail "apt-get install"; }
installed=yes
[ "$(dpkg-query -W -f='${Version}' fluid2d)" = "$version" ] || fail "the installed fluid2d is not $version"
dpkg-query -L fluid2d >"$harness_tmp/files"
ok "installed fluid2d $version ($(grep -c . "$harness_tmp/files") paths)"
theirs_intact "beside ours"
[ "$(command -v fluid)" = /usr/bin/fluid ] || fail "fluid on PATH is $(command -v fluid), not Debian's"
ok "Debian's fluid $theirs_version still installed, intact and working beside fluid2d"

# The installed runner gives the golden bytes.
replay=$(command -v fluid2d-replay) || fail "fluid2d-replay is not on PATH"
[ "$replay" = /usr/bin/fluid2d-replay ] || fail "fluid2d-replay on PATH is $replay, not the installed one"
for script in testdata/golden/*.rp; do
    "$replay" "$script" | cmp -s - "${script%.rp}.out" || fail "installed fluid2d-replay differs on $script"
done
ok "installed fluid2d-replay reproduces $(ls testdata/golden/*.rp | wc -l) golden scripts byte for byte"
# The examples the package brings are the golden scripts and the
# animation's, and run as the README shows.
examples=/usr/share/doc/fluid2d/examples
for script in testdata/golden/*.rp docs/animation.rp; do
    cmp -s "$script" "$examples/$(basename "$script")" || fail "$examples/$(basename "$script") is not $script"
done
"$replay" "$examples/drop.rp" | cmp -s - testdata/golden/drop.out || fail "fluid2d-replay $examples/drop.rp"
ok "the package's $(ls "$examples" | wc -l) examples in $examples, drop.rp giving its golden output"

# The library's packages: a C program built against the installed -dev
# package alone gives the runner's bytes; both go out again without a trace.
libpaths=()
for d in "${libdebs[@]}"; do libpaths+=("$(realpath "$d")"); done
$sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${libpaths[@]}" \
    >"$harness_tmp/apt.log" 2>&1 || { cat "$harness_tmp/apt.log" >&2; fail "apt-get install the library's packages"; }
libinstalled=yes
dpkg-query -L libfluid2d1 libfluid2d-dev >"$harness_tmp/libfiles"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -o "$harness_tmp/capi-replay" tests/api/replay.c $(pkg-config --cflags --libs fluid2d) ||
    fail "cc against the installed libfluid2d-dev"
for script in testdata/golden/*.rp; do
    "$harness_tmp/capi-replay" "$script" | cmp -s - "${script%.rp}.out" || fail "the installed library differs on $script"
done
ok "a C program built with \$(pkg-config --cflags --libs fluid2d) against the installed libfluid2d-dev reproduces the golden scripts"
$sudo apt-get remove -y -qq -o DPkg::Lock::Timeout=600 libfluid2d-dev libfluid2d1 >"$harness_tmp/apt.log" 2>&1 ||
    { cat "$harness_tmp/apt.log" >&2; fail "apt-get remove the library's packages"; }
libinstalled=""
while read -r path; do
    if [ ! -d "$path" ] && { [ -e "$path" ] || [ -L "$path" ]; }; then fail "$path is left behind"; fi
done <"$harness_tmp/libfiles"
ok "libfluid2d1 and libfluid2d-dev removed: none of their files is left"

# Both programs give the package's version, which comes from the same place.
for program in fluid2d fluid2d-replay; do
    said=$("/usr/bin/$program" --version) || fail "$program --version"
    [ "$said" = "$program ${version%-*}" ] || fail "$program --version says '$said', the package is $version"
done
ok "fluid2d --version and fluid2d-replay --version say ${version%-*}"

# Both manual pages render without a warning, and man finds them by name.
for page in fluid2d fluid2d-replay; do
    file=$(man -w "$page") || fail "man does not find $page"
    [ "$file" = "/usr/share/man/man1/$page.1.gz" ] || fail "man finds $page at $file"
    MANWIDTH=80 man --warnings -l "$file" >"$harness_tmp/page" 2>"$harness_tmp/warnings" || fail "man $page"
    if [ -s "$harness_tmp/warnings" ]; then cat "$harness_tmp/warnings" >&2; fail "man warns on $page"; fi
    [ "$(wc -l <"$harness_tmp/page")" -gt 20 ] || fail "man $page printed almost nothing"
done
ok "man: fluid2d(1) and fluid2d-replay(1) render without warnings"

# The desktop entry validates, its icon is installed, its program is on PATH.
entry=/usr/share/applications/fluid2d.desktop
desktop-file-validate "$entry" >"$harness_tmp/validate" 2>&1 || { cat "$harness_tmp/validate" >&2; fail "desktop-file-validate"; }
if [ -s "$harness_tmp/validate" ]; then cat "$harness_tmp/validate" >&2; fail "desktop-file-validate has remarks"; fi
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 48 128 256; do
    [ -f "/usr/share/icons/hicolor/${size}x$size/apps/$icon.png" ] || fail "no $size-pixel icon '$icon'"
done
FLUID=$(command -v "$(sed -n 's/^Exec=//p' "$entry" | cut -d' ' -f1)") || fail "the entry's program is not on PATH"
ok "desktop entry valid, icon $icon, program $FLUID"

# The installed window program runs, reports, and ends with Escape.
start_xvfb
start_fluid
[ "$(report_count)" = 1 ] || fail "the installed fluid2d's first report is not of one particle"
xdotool key Escape
timeout 10 tail --pid="$fluid_pid" -f /dev/null || fail "Escape did not end the installed fluid2d"
rc=0
wait "$fluid_pid" || rc=$?
fluid_pid=""
[ "$rc" -eq 0 ] || fail "the installed fluid2d exited with $rc after Escape"
stop_xvfb
ok "installed fluid2d opened its window, reported, and ended with Escape (status 0)"

# --- removed without a trace: every file gone; a folder may stay only when
# another package owns it too.
$sudo apt-get remove -y -qq -o DPkg::Lock::Timeout=600 fluid2d >"$harness_tmp/apt.log" 2>&1 || { cat "$harness_tmp/apt.log" >&2; fail "apt-get remove"; }
installed=""
if dpkg-query -W -f='${Status}' fluid2d 2>/dev/null | grep -qv 'not-installed'; then
    fail "dpkg still knows fluid2d: $(dpkg-query -W -f='${Status}' fluid2d)"
fi
while read -r path; do
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        dpkg-query -S "$path" >/dev/null 2>&1 || fail "folder $path is left behind"
    elif [ -e "$path" ] || [ -L "$path" ]; then
        fail "$path is left behind"
    fi
done <"$harness_tmp/files"
ok "removed: none of its $(grep -c . "$harness_tmp/files") paths is left"
theirs_intact "after ours was removed"
ok "Debian's fluid $theirs_version intact and working after fluid2d was removed"

#!/usr/bin/env bash
# Builds the Debian package and checks it as a user would meet it: lintian,
# then installed with apt-get, the installed runner on the golden scripts,
# both manual pages through man, the desktop entry, the installed window
# program under Xvfb ended with Escape, and finally removed without a trace.
# Also checks what `cmake --install` puts under a prefix.
# Usage: scripts/package.sh [BUILD_DIR]   (default: build)
# Installs and removes the package `fluid` on this machine: run it as root
# (or as a user who may sudo) on a machine where that is wanted.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
cd "$here"

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# lintian; dpkg-shlibdeps and file for the computed dependencies; man;
# desktop-file-validate.
packages=(lintian dpkg-dev file man-db desktop-file-utils)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "package: installing Debian packages: ${missing[*]}"
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
bash scripts/setup.sh "$build"

FLUID=""
XPROBE=$build/tests/window/xprobe
# shellcheck source=../tests/window/harness.sh
. "$here/tests/window/harness.sh"
installed=""
cleanup() {
    if [ -n "$installed" ]; then
        $sudo apt-get remove -y -qq fluid >/dev/null 2>&1 || true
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
./bin/fluid
./bin/fluid-replay
./share/applications/fluid.desktop
./share/doc/fluid/LICENSE
./share/doc/fluid/README.md
./share/icons/hicolor/128x128/apps/fluid.png
./share/icons/hicolor/256x256/apps/fluid.png
./share/icons/hicolor/48x48/apps/fluid.png
./share/man/man1/fluid-replay.1
./share/man/man1/fluid.1
LIST
diff "$harness_tmp/prefix.want" "$harness_tmp/prefix.list" || fail "cmake --install put other files than these"
ok "cmake --install: $(wc -l <"$harness_tmp/prefix.list") files under the prefix"

# --- the package
rm -f "$build"/fluid_*.deb
(cd "$build" && cpack -G DEB >"$harness_tmp/cpack.log" 2>&1) || { cat "$harness_tmp/cpack.log" >&2; fail "cpack"; }
debs=("$build"/fluid_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no fluid_*.deb"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
echo "package: $(basename "$deb"), Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'libglfw3' || fail "the computed dependencies lack GLFW"

# lintian: no error, and no warning but those kept on purpose:
#   initial-upload-closes-no-bugs: the changelog's one entry closes no
#     Debian bug; the package is the project's own, not an upload to Debian.
kept_warnings='initial-upload-closes-no-bugs'
lintian --display-info "$deb" >"$harness_tmp/lintian" 2>&1 || true
sed 's/^/lintian: /' "$harness_tmp/lintian"
if grep -q '^E: ' "$harness_tmp/lintian"; then fail "lintian reports errors"; fi
unexplained=$(grep '^W: ' "$harness_tmp/lintian" | grep -Ev "^W: fluid: ($kept_warnings)( |$)" || true)
[ -z "$unexplained" ] || fail "lintian reports a warning not explained here: $unexplained"
ok "lintian: no errors, no unexplained warnings"

# --- installed as a user installs it
$sudo apt-get install -y -qq "$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")" >"$harness_tmp/apt.log" 2>&1 ||
    { cat "$harness_tmp/apt.log" >&2; fail "apt-get install"; }
installed=yes
[ "$(dpkg-query -W -f='${Version}' fluid)" = "$version" ] || fail "the installed fluid is not $version"
dpkg-query -L fluid >"$harness_tmp/files"
ok "installed fluid $version ($(grep -c . "$harness_tmp/files") paths)"

# The installed runner gives the golden bytes.
replay=$(command -v fluid-replay) || fail "fluid-replay is not on PATH"
[ "$replay" = /usr/bin/fluid-replay ] || fail "fluid-replay on PATH is $replay, not the installed one"
for script in testdata/golden/*.rp; do
    "$replay" "$script" | cmp -s - "${script%.rp}.out" || fail "installed fluid-replay differs on $script"
done
ok "installed fluid-replay reproduces $(ls testdata/golden/*.rp | wc -l) golden scripts byte for byte"

# Both programs give the package's version, which comes from the same place.
for program in fluid fluid-replay; do
    said=$("/usr/bin/$program" --version) || fail "$program --version"
    [ "$said" = "$program ${version%-*}" ] || fail "$program --version says '$said', the package is $version"
done
ok "fluid --version and fluid-replay --version say ${version%-*}"

# Both manual pages render without a warning, and man finds them by name.
for page in fluid fluid-replay; do
    file=$(man -w "$page") || fail "man does not find $page"
    [ "$file" = "/usr/share/man/man1/$page.1.gz" ] || fail "man finds $page at $file"
    MANWIDTH=80 man --warnings -l "$file" >"$harness_tmp/page" 2>"$harness_tmp/warnings" || fail "man $page"
    if [ -s "$harness_tmp/warnings" ]; then cat "$harness_tmp/warnings" >&2; fail "man warns on $page"; fi
    [ "$(wc -l <"$harness_tmp/page")" -gt 20 ] || fail "man $page printed almost nothing"
done
ok "man: fluid(1) and fluid-replay(1) render without warnings"

# The desktop entry validates, its icon is installed, its program is on PATH.
entry=/usr/share/applications/fluid.desktop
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
[ "$(report_count)" = 1 ] || fail "the installed fluid's first report is not of one particle"
xdotool key Escape
timeout 10 tail --pid="$fluid_pid" -f /dev/null || fail "Escape did not end the installed fluid"
rc=0
wait "$fluid_pid" || rc=$?
fluid_pid=""
[ "$rc" -eq 0 ] || fail "the installed fluid exited with $rc after Escape"
stop_xvfb
ok "installed fluid opened its window, reported, and ended with Escape (status 0)"

# --- removed without a trace: every file gone; a folder may stay only when
# another package owns it too.
$sudo apt-get remove -y -qq fluid >"$harness_tmp/apt.log" 2>&1 || { cat "$harness_tmp/apt.log" >&2; fail "apt-get remove"; }
installed=""
if dpkg-query -W -f='${Status}' fluid 2>/dev/null | grep -qv 'not-installed'; then
    fail "dpkg still knows fluid: $(dpkg-query -W -f='${Status}' fluid)"
fi
while read -r path; do
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        dpkg-query -S "$path" >/dev/null 2>&1 || fail "folder $path is left behind"
    elif [ -e "$path" ] || [ -L "$path" ]; then
        fail "$path is left behind"
    fi
done <"$harness_tmp/files"
ok "removed: none of its $(grep -c . "$harness_tmp/files") paths is left"

#!/usr/bin/env bash
# Makes the files of a release in dist/, from the commit checked out (HEAD:
# changes not committed are left out), and checks each as a user meets it:
#   fluid2d_VERSION-1_amd64.deb      built here; its contents listed with
#                                    dpkg-deb, its fluid2d-replay run on the
#                                    golden scripts
#   libfluid2d1_VERSION-1_amd64.deb the C library and its development files,
#   libfluid2d-dev_VERSION-1_amd64.deb  built here with the programs; lintian
#   fluid2d_VERSION-1_arm64.deb      cross-built against Debian's arm64
#                                    libraries; the same contents, lintian, its
#                                    fluid2d-replay run under qemu-aarch64 on
#                                    the golden scripts
#   fluid2d-VERSION-windows-x64.zip  fluid2d.exe, fluid2d-replay.exe (MinGW-w64,
#                                    linked statically), README.md, LICENSE;
#                                    fluid2d-replay.exe run under wine on the
#                                    golden scripts
#   fluid2d-VERSION.tar.gz           the commit's source (git archive)
#   SHA256SUMS                       their checksums
# The same commit gives the same bytes (with the same Debian packages and
# compilers): times come from the commit (SOURCE_DATE_EPOCH), paths are
# mapped out of the programs (-ffile-prefix-map), the programs are stripped
# and carry no time stamp, and the archives hold fixed times, owners and order.
#
# Usage: scripts/release.sh [--ci | --reproduce]
#   --reproduce  then makes every file a second time, from scratch in another
#                folder, and fails unless each has the same bytes
#   --ci         the same check, affordable in CI: the second time packs the
#                programs of the first time again, in another folder and at
#                another time (the source archive, both packages, the zip),
#                and compares all; the compilers' output is compared by
#                --reproduce alone
# Builds go to build-release/ (the arm64 libraries and wine's prefix are kept
# there between runs); GLFW and libpng for Windows are those of
# build-windows-x64/deps/, built as the Windows stage builds them when missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
mode=${1:-}
case "$mode" in
"" | --ci | --reproduce) ;;
*)
  echo "usage: scripts/release.sh [--ci | --reproduce]" >&2
  exit 2
  ;;
esac

started=$SECONDS
phase_label=release
# shellcheck source=phases.sh
source "$here/scripts/phases.sh"
fail() {
  echo "release: FAIL: $*" >&2
  exit 1
}
ok() { echo "ok: $*"; }

phase "packages"
# The native build and its package (dpkg-shlibdeps, file); the arm64 build,
# its check and qemu; MinGW-w64 and wine; zip; lintian.
packages=(build-essential cmake libglfw3-dev libgl1-mesa-dev libpng-dev libimgui-dev libstb-dev dpkg-dev file git
  g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64-win32 libz-mingw-w64-dev wine64 zip unzip lintian)
bash scripts/debian-packages.sh release "${packages[@]}"

commit=$(git rev-parse HEAD)
version=$(sed -n 's/^project(fluid2d VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt's project() line"
# Every time stamp of the release is the commit's time; zip stores local
# times, so the zone is fixed too.
export SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD) TZ=UTC LC_ALL=C
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: the working tree has changes; the release is of commit ${commit:0:12} without them"
fi
echo "release: fluid2d $version, commit ${commit:0:12}, dated $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC')"

work=$here/build-release
jobs=$(nproc)
mkdir -p "$work"

phase "arm64 libraries"
# Debian's arm64 packages the programs link, fetched with an apt state of
# their own (the machine's package setup is left as it is): unpacked into a
# root to link against, and each raw (with its control files) for
# dpkg-shlibdeps. The C and C++ runtimes to link come from the cross
# compiler; theirs are unpacked for their symbols only.
arm64=$work/arm64-libraries
linkpackages=(libglfw3 libglfw3-dev libgl-dev libgl1 libglx-dev libglx0 libglvnd0 libx11-6 libxcb1 libxau6
  libxdmcp6 libbsd0 libmd0 libpng-dev libpng16-16 zlib1g zlib1g-dev libimgui-dev libstb-dev libstb0)
runtimes=(libc6 libgcc-s1 libstdc++6)
# Fetched again when the list changes: "done" holds the list fetched.
if [ "$(cat "$arm64/done" 2>/dev/null)" != "${linkpackages[*]} ${runtimes[*]}" ]; then
  rm -rf "$arm64"
  mkdir -p "$arm64/apt/lists/partial" "$arm64/apt/cache/archives/partial" "$arm64/debs" "$arm64/root" "$arm64/raw"
  : >"$arm64/apt/status"
  aptopts=(-o APT::Architecture=arm64 -o APT::Architectures::=arm64 -o Dir::State::Lists="$arm64/apt/lists"
    -o Dir::Cache="$arm64/apt/cache" -o Dir::State::Status="$arm64/apt/status" -o APT::Sandbox::User=root
    -o Debug::NoLocking=true)
  apt-get "${aptopts[@]}" update -qq
  (cd "$arm64/debs" && apt-get "${aptopts[@]}" download -qq "${linkpackages[@]}" "${runtimes[@]}")
  for deb in "$arm64"/debs/*.deb; do
    name=$(dpkg-deb -f "$deb" Package)
    dpkg-deb -R "$deb" "$arm64/raw/$name"
    case " ${runtimes[*]} " in *" $name "*) ;; *) dpkg-deb -x "$deb" "$arm64/root" ;; esac
  done
  echo "${linkpackages[*]} ${runtimes[*]}" >"$arm64/done"
fi
# Links that point at the system's root (zlib1g-dev's libz.so) point into
# this one instead, relatively: otherwise the linker misses the shared
# library and takes the static one, embedding zlib.
find "$arm64/root" -type l -lname '/*' | while read -r link; do
  target=$(readlink "$link")
  while [[ $target == "$arm64/root/"* ]]; do target=${target#"$arm64/root"}; done
  ln -sfnr "$arm64/root$target" "$link"
done
armlibs=$arm64/root/usr/lib/aarch64-linux-gnu:$arm64/root/lib/aarch64-linux-gnu

phase "Windows libraries"
winprefix=$here/build-windows-x64/deps/prefix
bash scripts/cross.sh windows-x64 --libraries

# One release into RUN/out: the source from git, then each platform's build
# from an empty folder with its preset (release-amd64, release-arm64,
# release-windows-x64), in the source's build-PRESET. Paths in the source's
# folder are mapped to /fluid2d in the programs, so its name leaves no trace.
source_of() {  # source_of RUN: the commit's source in RUN/fluid2d-VERSION and RUN/out's archive
  local run=$1
  mkdir -p "$run/out"
  git -c tar.umask=0022 archive --format=tar --prefix="fluid2d-$version/" "$commit" |
    gzip -9n >"$run/out/fluid2d-$version.tar.gz"
  tar -xzf "$run/out/fluid2d-$version.tar.gz" -C "$run"
}
build_of() {  # build_of RUN PRESET CMAKE_OPTIONS...: the two programs built with the preset
  local src=$1/fluid2d-$version preset=$2
  shift 2
  (cd "$src" && cmake --preset "$preset" "$@" >/dev/null && cmake --build --preset "$preset" -j"$jobs" >/dev/null)
}
deb_of() {  # deb_of BUILD OUT: the Debian package of BUILD into OUT
  rm -rf "$1/_cpack"
  (cd "$1" && cpack -G DEB -B "$1/_cpack" >"$1/cpack.log" 2>&1) || { cat "$1/cpack.log" >&2; fail "cpack in $1"; }
  mv "$1"/_cpack/fluid2d_*.deb "$2/"
  # The library's packages, where the build has the library (amd64).
  if compgen -G "$1/_cpack/libfluid2d*.deb" >/dev/null; then mv "$1"/_cpack/libfluid2d*.deb "$2/"; fi
}
zip_of() {  # zip_of BUILD RUN: the Windows zip of BUILD into RUN/out
  local build=$1 run=$2 name=fluid2d-$version-windows-x64
  local stage=$run/zip/$name
  rm -rf "$run/zip"
  mkdir -p "$stage"
  x86_64-w64-mingw32-strip -o "$stage/fluid2d.exe" "$build/fluid2d.exe"
  x86_64-w64-mingw32-strip -o "$stage/fluid2d-replay.exe" "$build/fluid2d-replay.exe"
  cp "$run/fluid2d-$version/README.md" "$run/fluid2d-$version/LICENSE" "$stage/"
  # The example scripts, as the Debian package has them.
  mkdir "$stage/examples"
  cp "$run/fluid2d-$version"/testdata/golden/*.rp "$run/fluid2d-$version/docs/animation.rp" "$stage/examples/"
  chmod 755 "$stage" "$stage"/*.exe "$stage/examples"
  chmod 644 "$stage/README.md" "$stage/LICENSE" "$stage"/examples/*
  touch -h -d "@$SOURCE_DATE_EPOCH" "$stage" "$stage"/* "$stage"/examples/*
  # -X: no owners or extra times; -D: no folder entries; the files by name.
  (cd "$run/zip" && zip -q -X -D -9 "$run/out/$name.zip" "$name/LICENSE" "$name/README.md" \
    "$name/fluid2d-replay.exe" "$name/fluid2d.exe" $(cd "$run/zip" && ls "$name"/examples/* | LC_ALL=C sort))
}
build_amd64() {  # build_amd64 RUN
  build_of "$1" release-amd64
  deb_of "$1/fluid2d-$version/build-release-amd64" "$1/out"
}
build_arm64() {  # build_arm64 RUN
  local run=$1 build=$1/fluid2d-$version/build-release-arm64
  # Linked against the arm64 libraries, dynamically and without an RPATH:
  # the installed programs find the system's libraries.
  build_of "$run" release-arm64 -DCMAKE_FIND_ROOT_PATH="$arm64/root" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-rpath-link,$armlibs"
  # The dependencies from the arm64 packages' own symbols files.
  local shlibs=$build/shlibdeps raw=()
  mkdir -p "$shlibs/debian"
  printf 'Source: fluid2d\n\nPackage: fluid2d\nArchitecture: arm64\n' >"$shlibs/debian/control"
  for dir in "$arm64"/raw/*; do raw+=("-S$dir"); done
  local depends
  depends=$(cd "$shlibs" && DEB_HOST_ARCH=arm64 DEB_HOST_MULTIARCH=aarch64-linux-gnu \
    DEB_HOST_GNU_TYPE=aarch64-linux-gnu dpkg-shlibdeps -O "${raw[@]}" "$build/fluid2d" \
    "$build/fluid2d-replay" 2>"$shlibs/log" | sed -n 's/^shlibs:Depends=//p') || true
  [ -n "$depends" ] || { cat "$shlibs/log" >&2; fail "dpkg-shlibdeps found no dependencies for arm64"; }
  cmake "$build" -DFLUID_PACKAGE_DEPENDS="$depends" >/dev/null
  deb_of "$build" "$run/out"
}
build_windows() {  # build_windows RUN
  build_of "$1" release-windows-x64 -DFLUID_WINDOWS_PREFIX="$winprefix"
  zip_of "$1/fluid2d-$version/build-release-windows-x64" "$1"
}

first=$work/first
rm -rf "$first"
phase "source"
source_of "$first"
phase "amd64"
build_amd64 "$first"
phase "arm64"
build_arm64 "$first"
phase "Windows x64"
build_windows "$first"

deb_amd64=$first/out/fluid2d_$version-1_amd64.deb
deb_arm64=$first/out/fluid2d_$version-1_arm64.deb
deb_library=$first/out/libfluid2d1_$version-1_amd64.deb
deb_dev=$first/out/libfluid2d-dev_$version-1_amd64.deb
zip=$first/out/fluid2d-$version-windows-x64.zip
tarball=$first/out/fluid2d-$version.tar.gz
for f in "$deb_amd64" "$deb_arm64" "$deb_library" "$deb_dev" "$zip" "$tarball"; do [ -f "$f" ] || fail "no $(basename "$f")"; done

check=$work/check
rm -rf "$check"
mkdir -p "$check"
goldens() {  # goldens LABEL COMMAND...: the command gives every golden output byte for byte
  local label=$1 script name
  shift
  for script in "$first/fluid2d-$version"/testdata/golden/*.rp; do
    name=$(basename "$script" .rp)
    "$@" "$script" >"$check/$name.out" 2>"$check/$name.err" || fail "$label on $name.rp: status $?: $(cat "$check/$name.err")"
    [ ! -s "$check/$name.err" ] || fail "$label on $name.rp wrote to stderr: $(cat "$check/$name.err")"
    cmp -s "$check/$name.out" "${script%.rp}.out" || fail "$label on $name.rp: not the golden output"
  done
  ok "$label gives the $(ls "$first/fluid2d-$version"/testdata/golden/*.rp | wc -l) golden outputs byte for byte"
}

phase "checking the Debian packages"
listing() { dpkg-deb -c "$1" | awk '{ print $1, $2, $6 }'; }
for arch in amd64 arm64; do
  deb=$first/out/fluid2d_$version-1_$arch.deb
  [ "$(dpkg-deb -f "$deb" Package)" = fluid2d ] || fail "$arch: the package is not named fluid2d"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$arch: Architecture $(dpkg-deb -f "$deb" Architecture)"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "$arch: Version $(dpkg-deb -f "$deb" Version)"
  echo "release: $(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
  dpkg-deb -x "$deb" "$check/$arch"
done
listing "$deb_amd64" >"$check/amd64.list"
listing "$deb_arm64" >"$check/arm64.list"
diff "$check/amd64.list" "$check/arm64.list" || fail "the two packages hold different files"
for want in ./usr/bin/fluid2d ./usr/bin/fluid2d-replay ./usr/share/man/man1/fluid2d.1.gz \
  ./usr/share/applications/fluid2d.desktop ./usr/share/doc/fluid2d/copyright; do
  grep -q " $want\$" "$check/amd64.list" || fail "the packages lack $want"
done
ok "dpkg-deb: both packages hold the same $(wc -l <"$check/amd64.list") paths, with the same owners and modes"
for program in fluid2d fluid2d-replay; do
  file -b "$check/amd64/usr/bin/$program" | grep -q 'x86-64' || fail "amd64's $program: $(file -b "$check/amd64/usr/bin/$program")"
  file -b "$check/arm64/usr/bin/$program" | grep -q 'ARM aarch64' || fail "arm64's $program: $(file -b "$check/arm64/usr/bin/$program")"
done
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -v '^ld-linux' | sort; }
for program in fluid2d fluid2d-replay; do
  [ "$(needed "$check/amd64/usr/bin/$program")" = "$(needed "$check/arm64/usr/bin/$program")" ] ||
    fail "$program: the two builds need different libraries: $(needed "$check/amd64/usr/bin/$program" | tr '\n' ' ')/ $(needed "$check/arm64/usr/bin/$program" | tr '\n' ' ')"
done
ok "the programs are x86-64 and AArch64 programs, needing the same shared libraries"
goldens "amd64's fluid2d-replay" "$check/amd64/usr/bin/fluid2d-replay"
# On two processors, as the tests (cmake/emulators/qemu-aarch64-two.sh says why).
qemu=(sh "$here/cmake/emulators/qemu-aarch64-two.sh" -L /usr/aarch64-linux-gnu -E "LD_LIBRARY_PATH=$armlibs")
goldens "arm64's fluid2d-replay under qemu" "${qemu[@]}" "$check/arm64/usr/bin/fluid2d-replay"
[ "$("${qemu[@]}" "$check/arm64/usr/bin/fluid2d-replay" --version)" = "fluid2d-replay $version" ] ||
  fail "arm64's fluid2d-replay --version"
ok "arm64's fluid2d-replay --version says $version"
# lintian as the package stage runs it on the amd64 package: no error, no
# warning but the changelog's closing no Debian bug.
lintian "$deb_arm64" >"$check/lintian" 2>&1 || true
sed 's/^/lintian: /' "$check/lintian"
! grep -q '^E: ' "$check/lintian" || fail "lintian reports errors on the arm64 package"
[ -z "$(grep '^W: ' "$check/lintian" | grep -v 'initial-upload-closes-no-bugs' || true)" ] ||
  fail "lintian warns on the arm64 package"
ok "lintian: the arm64 package, no errors, no unexplained warnings"
lintian "$deb_library" "$deb_dev" >"$check/lintian" 2>&1 || true
sed 's/^/lintian: /' "$check/lintian"
! grep -q '^E: ' "$check/lintian" || fail "lintian reports errors on the library's packages"
[ -z "$(grep '^W: ' "$check/lintian" | grep -v 'initial-upload-closes-no-bugs' || true)" ] ||
  fail "lintian warns on the library's packages"
listing "$deb_library" >"$check/library.list"
grep -q "/libfluid2d\.so\.1\.0\.0$" "$check/library.list" || fail "libfluid2d1 lacks libfluid2d.so.1.0.0"
ok "lintian: the library's packages, no errors, no unexplained warnings"

phase "checking the Windows zip"
unzip -Z1 "$zip" >"$check/zip.list"
{
  printf '%s\n' "fluid2d-$version-windows-x64/LICENSE" "fluid2d-$version-windows-x64/README.md" \
    "fluid2d-$version-windows-x64/fluid2d-replay.exe" "fluid2d-$version-windows-x64/fluid2d.exe"
  for script in "$first/fluid2d-$version"/testdata/golden/*.rp "$first/fluid2d-$version/docs/animation.rp"; do
    echo "fluid2d-$version-windows-x64/examples/$(basename "$script")"
  done | LC_ALL=C sort
} >"$check/zip.want"
diff "$check/zip.want" "$check/zip.list" || fail "the zip holds other files"
unzip -q "$zip" -d "$check/windows"
exe=$check/windows/fluid2d-$version-windows-x64
for program in fluid2d fluid2d-replay; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe/$program.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  foreign=$(echo "$dlls" | tr ' ' '\n' | grep -Ev '^(kernel32|user32|gdi32|shell32|opengl32|winmm|msvcrt|advapi32)\.dll$|^$' || true)
  [ -z "$foreign" ] || fail "$program.exe imports $foreign"
done
ok "the zip holds the two programs, README.md, LICENSE and the examples; the programs import only Windows' own DLLs"
# The command the README gives: Debian's wine64 has no wine on the PATH.
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
env -u DISPLAY "$wine" "$exe/fluid2d-replay.exe" --version >"$check/wine.version" 2>/dev/null ||
  fail "$wine fluid2d-replay.exe --version: status $?"
[ "$(tr -d '\r' <"$check/wine.version")" = "fluid2d-replay $version" ] ||
  fail "fluid2d-replay.exe --version says $(cat "$check/wine.version")"
goldens "fluid2d-replay.exe under $wine" env -u DISPLAY "$wine" "$exe/fluid2d-replay.exe"
# The README's Windows example, in the unpacked folder.
(cd "$exe" && env -u DISPLAY "$wine" fluid2d-replay.exe examples/drop.rp) >"$check/example.out" 2>/dev/null ||
  fail "fluid2d-replay.exe examples/drop.rp: status $?"
cmp -s "$check/example.out" "$first/fluid2d-$version/testdata/golden/drop.out" ||
  fail "fluid2d-replay.exe examples/drop.rp: not the golden output"
ok "the README's Windows example runs in the unpacked zip"
/usr/lib/wine/wineserver -k 2>/dev/null || true

phase "checking the source archive"
tar -tzf "$tarball" | grep -v '/$' | sed "s|^fluid2d-$version/||" | sort >"$check/tar.list"
git ls-tree -r --name-only "$commit" | sort >"$check/git.list"
diff "$check/git.list" "$check/tar.list" >/dev/null || fail "the source archive is not the commit's files"
ok "the source archive holds the commit's $(wc -l <"$check/git.list") files"

phase "dist"
rm -rf dist
mkdir dist
cp "$deb_amd64" "$deb_arm64" "$deb_library" "$deb_dev" "$zip" "$tarball" dist/
(cd dist && sha256sum -- *.deb *.zip *.tar.gz >SHA256SUMS && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS"
ls -l dist | sed 1d | awk '{ printf "release: dist/%s %d bytes\n", $9, $5 }'

if [ -n "$mode" ]; then
  second=$work/second
  rm -rf "$second"
  if [ "$mode" = --reproduce ]; then
    phase "everything again, from scratch in another folder"
    source_of "$second"
    build_amd64 "$second"
    build_arm64 "$second"
    build_windows "$second"
  else
    phase "again: every archive packed again from the same programs"
    source_of "$second"
    deb_of "$first/fluid2d-$version/build-release-amd64" "$second/out"
    deb_of "$first/fluid2d-$version/build-release-arm64" "$second/out"
    zip_of "$first/fluid2d-$version/build-release-windows-x64" "$second"
  fi
  for f in "$deb_amd64" "$deb_arm64" "$deb_library" "$deb_dev" "$zip" "$tarball"; do
    cmp "$f" "$second/out/$(basename "$f")" || fail "$(basename "$f") differs between the two runs"
  done
  ok "the second run gives the same bytes: $(cd dist && ls -- *.deb *.zip *.tar.gz | tr '\n' ' ')"
fi

phase
echo "== release: dist/ made in $((SECONDS - started)) s"

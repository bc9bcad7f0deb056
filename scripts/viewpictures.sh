#!/usr/bin/env bash
# Makes docs/views.png, the README's picture of the views: docs/views.rp run
# by fluid2d-replay, its six pictures (one a view of the same moment) halved
# and set out three by two with their names (ImageMagick's montage).
# Usage: scripts/viewpictures.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
replay=$build/fluid2d-replay
[ -x "$replay" ] || { echo "viewpictures: $replay is not built (run scripts/setup.sh)" >&2; exit 1; }
command -v montage >/dev/null || { echo "viewpictures: ImageMagick's montage is not installed" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/fluid-views.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$replay" "$here/docs/views.rp" >/dev/null)
views=(squares liquid speed density pressure neighbours)
# The labels in DejaVu Sans where it is installed (ImageMagick's own default
# font may be missing).
font=$(fc-match -f '%{file}' 'DejaVu Sans' 2>/dev/null || true)
args=()
for v in "${views[@]}"; do args+=(-label "$v" "$work/$v.png"); done
montage "${args[@]}" -resize 50% -tile 3x2 -geometry +4+4 -background '#15171a' -fill '#d8dadc' -pointsize 16 \
  ${font:+-font "$font"} "$work/tiles.png"
# 64 colours: the liquid's shades and the colour map survive, at a fraction
# of the bytes.
convert "$work/tiles.png" -dither None -colors 64 -define png:compression-level=9 "png8:$work/views.png"
mv "$work/views.png" "$here/docs/views.png"
echo "viewpictures: docs/views.png, $(wc -c <"$here/docs/views.png") bytes"

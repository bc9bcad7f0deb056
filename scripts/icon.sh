#!/usr/bin/env bash
# Makes the desktop icon, packaging/icons/fluid2d-SIZE.png (48, 128 and 256
# pixels square), from the program's own picture: fluid2d-replay runs
# packaging/icon.rp, which pours a drop of fluid and takes the frame as the
# window would show it; a square around the drop is cut out and scaled down.
# Usage: scripts/icon.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
replay=$build/fluid2d-replay
[ -x "$replay" ] || { echo "icon: $replay is not built (run scripts/setup.sh)" >&2; exit 1; }
command -v convert >/dev/null || { echo "icon: convert (imagemagick) is not installed" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/fluid-icon.XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$work" && "$replay" "$here/packaging/icon.rp")

# The square: the drop's bounding box, its longer side and a tenth more,
# centred on it.
read -r w h x y < <(convert "$work/icon.png" -trim -format '%w %h %X %Y\n' info:)
side=$(( (w > h ? w : h) * 11 / 10 ))
left=$(( x + w / 2 - side / 2 ))
top=$(( y + h / 2 - side / 2 ))

# Scaled down, the black gaps between the particles dim the drop: its levels
# are raised by 1/0.6, evenly in the three channels.
mkdir -p "$here/packaging/icons"
for size in 48 128 256; do
    convert "$work/icon.png" -crop "${side}x${side}+${left}+${top}" +repage \
        -resize "${size}x${size}" -level 0%,60% -strip "$here/packaging/icons/fluid2d-$size.png"
done
echo "icon: wrote packaging/icons/fluid2d-{48,128,256}.png (a ${side}-pixel square at $left,$top)"

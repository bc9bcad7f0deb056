#!/usr/bin/env bash
# Makes docs/fluid2d.gif, the README's animation: docs/animation.rp run by
# fluid2d-replay with two pictures after every few frames, the squares and
# the liquid view of the same moment side by side, halved and put together
# as an animated GIF (ImageMagick).
# Usage: scripts/animation.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
replay=$build/fluid2d-replay
[ -x "$replay" ] || { echo "animation: $replay is not built (run scripts/setup.sh)" >&2; exit 1; }
command -v convert >/dev/null || { echo "animation: ImageMagick's convert is not installed" >&2; exit 1; }

every=4       # frames of the simulation a picture of the animation
delay=6       # hundredths of a second a picture is shown

work=$(mktemp -d "${TMPDIR:-/tmp}/fluid-animation.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Every `frames N` becomes frames of $every with a picture after each, so the
# pictures are evenly spaced in the simulation's time.
awk -v every="$every" -v dir="$work" '
    $1 == "frames" {
        for (left = $2; left > 0; left -= n) {
            n = left < every ? left : every
            print "frames " n
            if (n == every) {
                printf "picture %s/squares-%05d.png\nview liquid\n", dir, shot
                printf "picture %s/liquid-%05d.png\nview squares\n", dir, shot++
            }
        }
        next
    }
    { print }' "$here/docs/animation.rp" >"$work/film.rp"
"$replay" "$work/film.rp" >/dev/null
count=0
for squares in "$work"/squares-*.png; do
    convert "$squares" "${squares/squares-/liquid-}" +append -resize 50% +repage "$work/both-${squares##*-}"
    count=$((count + 1))
done
convert -delay "$delay" -loop 0 "$work"/both-*.png -fuzz 2% -colors 32 -layers optimize "$work/fluid2d.gif"
mv "$work/fluid2d.gif" "$here/docs/fluid2d.gif"
echo "animation: docs/fluid2d.gif, $count pictures, $(wc -c <"$here/docs/fluid2d.gif") bytes"

#!/usr/bin/env bash
# The views (fluid2d --view, V and the panel's view menu) end to end in a
# private Xvfb, driven by real X input: each view by key and by menu, as the
# X server shows it; the liquid view of a pool at rest one body where the
# squares are hundreds; the legend's range following the data; a recording that switches views replayed byte for
# byte; the window's own pixels of every view against the pictures drawn
# in memory.
# Usage: views.sh SCENARIO FLUID REPLAY XPROBE
set -euo pipefail
scenario=$1
FLUID=$(realpath "$2")
REPLAY=$(realpath "$3")
XPROBE=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=harness.sh
. "$here/harness.sh"

views=(squares liquid speed density pressure neighbours)
# A pool at rest on the floor: 1,440 particles dropped 8 pixels apart,
# settled for four seconds, then paused.
pool='block 4 602 120 12 8
frames 240
'
# The unchosen choices of the panel's view menu, drawn by Dear ImGui over
# the panel's grey: a disc each, the chosen one a ring round a dot.
choicecolour=(29 47 73)
# The fluid left of the panel, inside the box's walls.
fluidrect=(3 3 520 697)

# The view menu's choices, "X Y" a line in the menu's order, once the panel
# has settled.
choices() {
    local at="" before="" n=0
    until [ -n "$at" ] && [ "$at" = "$before" ] && [ "$(echo "$at" | wc -l)" -eq ${#views[@]} ]; do
        n=$((n + 1))
        [ $n -le 50 ] || fail "no view menu of ${#views[@]} choices on the panel: $at"
        before=$at
        sleep 0.1
        at=$("$XPROBE" blobs "$win" "${choicecolour[@]}" 60 400 | sed -E 's/^x=([0-9]+) y=([0-9]+).*/\1 \2/')
    done
    echo "$at"
}

# Which view the frame shows, from its pixels: the box's top wall (every
# view but the squares), the liquid's blue, the colour map's blues and greens
# (no square of the squares view has less than 76 of red).
seen() {
    local s wall
    wall=$(field lit "$("$XPROBE" stats "$win" 0 0 0 300 0 302 2)")
    s=$("$XPROBE" stats "$win" 0 0 0 "${fluidrect[@]}")
    if [ "$wall" -eq 0 ]; then echo squares
    elif [ "$(field maxr "$s")" -lt "$(field minb "$s")" ]; then echo liquid
    elif [ "$(field minr "$s")" -lt 70 ]; then echo coloured
    else echo unknown
    fi
}

expect_view() {  # expect_view NAME HOW
    local want=$1 got n=0
    [ "$want" = squares ] || [ "$want" = liquid ] || want=coloured
    until got=$(seen) && [ "$got" = "$want" ]; do
        n=$((n + 1))
        [ $n -le 30 ] || fail "$2: the window shows $got, not $1"
        sleep 0.1
    done
    echo "ok: $2 shows $1"
}

case "$scenario" in
switch)
    start_xvfb
    printf '%spause\n' "$pool" >"$harness_tmp/pool.rp"
    start_fluid --panel --play "$harness_tmp/pool.rp"
    sleep 5.5
    xdotool mousemove --window "$win" 300 200
    expect_view squares "the start"
    r=$("$XPROBE" regions "$win" "${fluidrect[@]}")
    check "the squares of the pool: hundreds of regions ($r)" [ "$(field regions "$r")" -ge 200 ]

    # V steps through the views and back to the squares.
    for v in "${views[@]:1}" squares; do
        xdotool key v
        expect_view "$v" "V to $v"
        if [ "$v" = liquid ]; then
            r=$("$XPROBE" regions "$win" "${fluidrect[@]}")
            check "the liquid: one body ($r)" \
                [ "$(field regions "$r")" -le 3 ] && [ "$(field largest "$r")" -ge $(($(field lit "$r") * 99 / 100)) ]
        fi
    done

    # The menu: each choice clicked, the squares last.
    mapfile -t at < <(choices)
    for i in 1 2 3 4 5 0; do
        xdotool mousemove --window "$win" ${at[$i]} click 1
        sleep 0.3  # the panel reads the pointer at its next frame: not moved away yet
        xdotool mousemove --window "$win" 300 200
        expect_view "${views[$i]}" "the menu's ${views[$i]}"
        import -window "$win" "$harness_tmp/menu-${views[$i]}.png"
    done
    for i in 2 3 4 5; do
        for j in 2 3 4 5; do
            [ "$i" -lt "$j" ] || continue
            d=$(compare -metric AE "$harness_tmp/menu-${views[$i]}.png" "$harness_tmp/menu-${views[$j]}.png" null: 2>&1 || true)
            check "${views[$i]} and ${views[$j]} differ ($d pixels)" [ "$d" != 0 ]
        done
    done

    # The legend follows the data: with the panel hidden (F1) the frame
    # has it below the box; the fluid stirred, its range's top end changes.
    xdotool mousemove --window "$win" ${at[2]} click 1
    sleep 0.3  # the panel reads the pointer at its next frame: not moved away yet
    xdotool mousemove --window "$win" 300 200
    expect_view speed "the menu's speed again"
    xdotool key F1
    sleep 0.4
    import -window "$win" -crop 130x20+150+740 +repage "$harness_tmp/range0.png"
    lit=$(field lit "$("$XPROBE" stats "$win" 0 0 0 150 740 280 760)")
    check "the legend's range is drawn below the box ($lit pixels)" [ "$lit" -gt 50 ]
    xdotool key p
    xdotool mousemove --window "$win" 500 600 mousedown 3
    sleep 1.5
    xdotool mouseup 3
    xdotool key p
    sleep 0.4
    import -window "$win" -crop 130x20+150+740 +repage "$harness_tmp/range1.png"
    d=$(compare -metric AE "$harness_tmp/range0.png" "$harness_tmp/range1.png" null: 2>&1 || true)
    check "the legend's range follows the stirred fluid ($d pixels changed)" [ "$d" != 0 ]
    xdotool key Escape
    wait_exit
    check "Escape ends it with 0" [ "$rc" -eq 0 ]
    ;;

record)
    # A session switching views with V and the menu while A pours and the
    # space bar reports: the recording keeps the views, and replays to the
    # same bytes, as it does without them.
    start_xvfb
    start_fluid --panel --view liquid --record "$harness_tmp/rec.rp"
    xdotool mousemove --window "$win" 300 300 keydown a
    sleep 0.5
    xdotool key v
    sleep 0.3
    xdotool keyup a
    report_count >/dev/null
    mapfile -t at < <(choices)
    xdotool mousemove --window "$win" ${at[5]} click 1
    sleep 0.3  # the panel reads the pointer at its next frame: not moved away yet
    xdotool mousemove --window "$win" 400 300 keydown a
    sleep 0.4
    xdotool keyup a
    xdotool key v v
    report_count >/dev/null
    xdotool key Escape
    wait_exit
    check "Escape ends the session with 0" [ "$rc" -eq 0 ]
    rec=$harness_tmp/rec.rp
    check "the recording starts in the liquid view" [ "$(sed -n 3p "$rec")" = "view liquid" ]
    for v in speed neighbours squares liquid; do
        check "the recording has 'view $v'" grep -q "^view $v\$" "$rec"
    done
    "$REPLAY" "$rec" >"$harness_tmp/replayed" 2>"$harness_tmp/replay.err" ||
        fail "the recording does not replay: $(cat "$harness_tmp/replay.err")"
    check "fluid2d-replay prints what the window printed, byte for byte" cmp "$harness_tmp/out" "$harness_tmp/replayed"
    grep -v '^view ' "$rec" >"$harness_tmp/noviews.rp"
    "$REPLAY" "$harness_tmp/noviews.rp" >"$harness_tmp/noviews" 2>/dev/null || fail "the recording without its views"
    check "  and so does the recording without its views" cmp "$harness_tmp/out" "$harness_tmp/noviews"
    ;;

picture)
    # Every view's picture twice: drawn in memory by fluid2d-replay, and
    # read back from the window's back buffer (--readback). The largest
    # difference of a channel and the share of pixels that differ.
    start_xvfb
    { printf 'start\n%s' "$pool"; printf 'point 500 100\npoint 505 108\nblock 1021.7 765.3 3 3 0.3\n'
      printf 'block -3.1 -2.9 3 3 1.25\nframes 2\n'
      for v in "${views[@]}"; do printf 'view %s\npicture %s.png\n' "$v" "$v"; done
      printf 'view pressure\nframes 30\npicture later.png\nhit escape\nframes 1\n'; } >"$harness_tmp/pic.rp"
    mkdir "$harness_tmp/window" "$harness_tmp/drawn" "$harness_tmp/again"
    (cd "$harness_tmp/drawn" && "$REPLAY" ../pic.rp >/dev/null) || fail "fluid2d-replay could not draw the pictures"
    (cd "$harness_tmp/again" && "$REPLAY" ../pic.rp >/dev/null) || fail "fluid2d-replay could not draw the pictures again"
    cd "$harness_tmp/window"
    start_fluid --play ../pic.rp --readback
    wait_exit
    cd - >/dev/null
    check "the window played the script" [ "$rc" -eq 0 ]
    for p in "${views[@]}" later; do
        check "$p.png: the same bytes drawn twice" cmp "$harness_tmp/drawn/$p.png" "$harness_tmp/again/$p.png"
        [ -s "$harness_tmp/window/$p.png" ] || fail "the window wrote no $p.png"
        d=$(compare -metric AE "$harness_tmp/window/$p.png" "$harness_tmp/drawn/$p.png" null: 2>&1 || true)
        m=$(compare -metric PAE "$harness_tmp/window/$p.png" "$harness_tmp/drawn/$p.png" null: 2>&1 || true)
        echo "     $p: $d of $((1024 * 768)) pixels differ, the largest difference of a channel ${m%% *} of 65535"
        check "$p.png: the window's frame is the drawn picture, pixel for pixel" [ "$d" = 0 ]
    done
    ;;

*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
echo "PASS: $scenario"

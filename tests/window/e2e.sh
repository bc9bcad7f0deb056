#!/usr/bin/env bash
# End-to-end tests of the window program in a private Xvfb, driven by real X
# input events.  Usage: e2e.sh SCENARIO FLUID XPROBE
set -euo pipefail
scenario=$1
FLUID=$2
XPROBE=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=harness.sh
. "$here/harness.sh"

# Every line of standard output belongs to a six-line report of this form,
# each line ending in CR LF.
check_report_form() {
    LC_ALL=C awk '
        BEGIN {
            for (i = 0; i < 38; ++i) bars = bars "[|]"
            form[1] = "^" bars "$"
            form[2] = "^Simulation Statistics$"
            form[3] = "^-?[0-9]+ misses for [0-9]+ particles = [^ ]+ misses per particle!$"
            form[4] = "^The average number of neighbors per particle is [^ ]+$"
            form[5] = "^I guess a correct neighbor -?[0-9]+% of the time$"
            form[0] = "^$"
        }
        {
            if (substr($0, length($0), 1) != "\r") { print "line " NR " does not end in CR LF"; bad = 1; next }
            line = substr($0, 1, length($0) - 1)
            if (line !~ form[NR % 6]) { print "line " NR " is out of form: " line; bad = 1 }
        }
        END {
            if (NR % 6 != 0) { print "the output is not whole reports: " NR " lines"; bad = 1 }
            if (bad) exit 1
            print "ok: " NR / 6 " reports in form"
        }' "$harness_tmp/out" || fail "report form"
}

# Escape ends the program with exit status 0.
escape_ends_it() {
    xdotool key Escape
    local rc=0
    timeout 10 tail --pid="$fluid_pid" -f /dev/null || fail "Escape did not end the program"
    wait "$fluid_pid" || rc=$?
    fluid_pid=""
    check "exit status 0 after Escape" [ "$rc" -eq 0 ]
}

case "$scenario" in
nodisplay)
    # Without a display the program says why on one line and exits with 1.
    for display in "" ":" ":65000"; do
        set +e
        if [ -z "$display" ]; then
            env -u DISPLAY "$FLUID" >"$harness_tmp/out" 2>"$harness_tmp/err" </dev/null
        else
            DISPLAY=$display "$FLUID" >"$harness_tmp/out" 2>"$harness_tmp/err" </dev/null
        fi
        rc=$?
        set -e
        check "exit status 1 with DISPLAY='$display'" [ "$rc" -eq 1 ]
        check "one line on stderr with DISPLAY='$display'" [ "$(wc -l <"$harness_tmp/err")" -eq 1 ]
        check "the line names the program and the display" grep -q '^fluid2d: .*[Dd]isplay' "$harness_tmp/err"
        check "nothing on stdout" [ ! -s "$harness_tmp/out" ]
    done
    # A recording of no session: the file it made goes again, but a path
    # that was there before stays (run as root, a device such as /dev/full
    # would otherwise be deleted).
    set +e
    DISPLAY=:65000 "$FLUID" --record "$harness_tmp/made.rp" 2>/dev/null </dev/null
    mkfifo "$harness_tmp/there.rp"
    DISPLAY=:65000 "$FLUID" --record "$harness_tmp/there.rp" 2>/dev/null </dev/null &
    cat "$harness_tmp/there.rp" >/dev/null
    wait $!
    set -e
    check "the recording it made is gone" [ ! -e "$harness_tmp/made.rp" ]
    check "a recording path that was there stays" [ -p "$harness_tmp/there.rp" ]
    ;;

session)
    start_xvfb
    start_fluid

    # The window: 1024 x 768, centred on the 1280 x 1024 screen, fixed size.
    geometry=$(xdotool getwindowgeometry "$win")
    check "client area 1024x768" grep -q 'Geometry: 1024x768' <<<"$geometry"
    check "centred at 128,128" grep -q 'Position: 128,128' <<<"$geometry"
    check "neither resizable nor maximisable" [ "$("$XPROBE" hints "$win")" = "min=1024x768 max=1024x768" ]

    # The first particle alone: one 5 x 5 square, in the left part of the box,
    # at rest sideways (no blue) and with red at its 0.3 base (no neighbours).
    sleep 0.3
    p=$(pixels)
    echo "first particle: $p"
    check "one particle drawn as a 5x5 square" [ "$(field lit "$p")" -eq 25 ]
    check "its square is 5 wide and 5 high" [ $(($(field x1 "$p") - $(field x0 "$p"))) -eq 4 -a $(($(field y1 "$p") - $(field y0 "$p"))) -eq 4 ]
    check "it starts in the left part of the box" [ "$(field x1 "$p")" -le 403 ]
    check "red is the base 0.3 of a lone particle" [ "$(field minr "$p")" -ge 76 -a "$(field maxr "$p")" -le 77 ]
    check "no blue while it falls straight" [ "$(field maxb "$p")" -eq 0 ]

    # Paced to 60 frames a second, not to the display (Xvfb has no retrace).
    fps=$("$XPROBE" frames "$win" 2)
    echo "with one particle: $fps"
    check "at most 60 frames a second" awk -v f="$(field fps "$fps")" 'BEGIN { exit !(f >= 20 && f <= 61) }'

    n0=$(report_count)
    check "the first report counts one particle" [ "$n0" -eq 1 ]
    check "a lone particle has no misses" grep -qa $'^0 misses for 1 particles = 0.00000000 misses per particle!\r$' "$harness_tmp/out"
    check "its average is 0 / -1" grep -qa $'^The average number of neighbors per particle is -0.00000000\r$' "$harness_tmp/out"

    # Hold A with the pointer at (300, 200): six particles a frame around it.
    xdotool mousemove --window "$win" 300 200
    sleep 0.1
    xdotool keydown a
    sleep 0.5
    p=$(pixels 300 200 60)
    t1=$(now)
    n1=$(report_count)
    sleep 2
    t2=$(now)
    n2=$(report_count)
    xdotool keyup a
    sleep 0.3
    n3=$(report_count)
    sleep 0.3
    n4=$(report_count)
    echo "particles: $n1 $n2 $n3 $n4; while pouring: $p"
    check "new particles appear around the pointer" [ "$(field near "$p")" -ge 100 ]
    check "particles come six a frame" [ $(((n1 - 1) % 6)) -eq 0 -a $(((n2 - 1) % 6)) -eq 0 ]
    check "the count grows while A is held" [ "$n2" -gt "$n1" ]
    check "and stops when it is released" [ "$n3" -eq "$n4" ]
    fps=$(awk -v a="$n1" -v b="$n2" -v t1="$t1" -v t2="$t2" 'BEGIN { printf "%.1f", (b - a) / 6 / (t2 - t1) }')
    echo "frames per second while pouring: $fps"
    # Pacing caps the rate at 60 (give or take the frame or two by which the
    # two reports miss the moments measured); a loaded machine may fall short.
    check "frame rate between 20 and 64 per second" awk -v f="$fps" 'BEGIN { exit !(f >= 20 && f <= 64) }'

    # Every particle's colour carries the 0.3 base in red and green.
    sleep 1
    p=$(pixels 300 500 60)
    echo "settling: $p"
    check "red and green never below 0.3" [ "$(field minr "$p")" -ge 76 -a "$(field ming "$p")" -ge 76 ]
    check "the floor holds the fluid inside the window" [ "$(field y1 "$p")" -le 740 ]

    # The left button draws the fluid towards the pointer.
    near_before=$(field near "$(pixels 300 480 60)")
    xdotool mousemove --window "$win" 300 480 mousedown 1
    # The pull needs about a second and a half at full rate; allow a slow machine more.
    n=0
    while :; do
        sleep 0.25
        near_during=$(field near "$(pixels 300 480 60)")
        n=$((n + 1))
        [ "$near_during" -lt $((near_before * 2 + 100)) ] && [ $n -lt 24 ] || break
    done
    xdotool mouseup 1
    echo "lit pixels within 60 of the pointer: before $near_before, holding the left button $near_during"
    check "the left button gathers the fluid at the pointer" [ "$near_during" -ge $((near_before * 2 + 100)) ]

    # A close request changes nothing.
    "$XPROBE" close "$win"
    sleep 0.5
    check "a close request leaves the program running" kill -0 "$fluid_pid"
    n5=$(report_count)
    check "and it still answers the space bar" [ "$n5" -eq "$n4" ]

    check_report_form

    # Escape ends it with status 0.
    escape_ends_it
    check "nothing on stderr" [ ! -s "$harness_tmp/err" ]
    ;;

focus)
    start_xvfb
    start_fluid
    xdotool mousemove --window "$win" 500 150
    sleep 0.1
    xdotool keydown a
    sleep 0.3
    n1=$(report_count)

    # Away to another window with A still held, and back: the held A is
    # forgotten and counts again only when pressed anew.
    focus_away_and_back 0.3
    sleep 0.2
    n2=$(report_count)
    sleep 0.5
    n3=$(report_count)
    echo "particles: before $n1, after the focus came back $n2, later $n3"
    check "A held before the focus left poured" [ "$n1" -gt 1 ]
    check "A held across a focus change pours no more" [ "$n3" -eq "$n2" ]
    xdotool keyup a
    xdotool keydown a
    sleep 0.3
    xdotool keyup a
    n4=$(report_count)
    check "A pressed anew pours again" [ "$n4" -gt "$n3" ]

    check_report_form
    escape_ends_it
    ;;

*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
echo "PASS: $scenario"

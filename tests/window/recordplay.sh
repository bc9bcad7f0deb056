#!/usr/bin/env bash
# Recording, playing and pictures, end to end: the window program in a private
# Xvfb driven by real X input, checked against fluid2d-replay.
# Usage: recordplay.sh SCENARIO FLUID REPLAY XPROBE
set -euo pipefail
scenario=$1
FLUID=$(realpath "$2")
REPLAY=$(realpath "$3")
XPROBE=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=harness.sh
. "$here/harness.sh"

# Presses the space bar and waits for the report, so that a focus change or
# the end of the session cannot overtake the press.
space() {
    local before n=0
    before=$(grep -c '^||||' "$harness_tmp/out" || true)
    xdotool key space
    until [ "$(grep -c '^||||' "$harness_tmp/out" || true)" -gt "$before" ]; do
        n=$((n + 1))
        [ $n -le 200 ] || fail "no report after the space bar"
        sleep 0.02
    done
}

# Waits for a message on stderr; fails, saying what was waited for, when
# none comes.
wait_stderr() {  # wait_stderr WHAT
    local n=0
    until [ -s "$harness_tmp/err" ]; do
        n=$((n + 1))
        [ $n -le 200 ] || fail "$1: no message"
        sleep 0.05
    done
}

# The lines of a file, the last one counted even without its line end.
linecount() { awk 'END { print NR }' "$1"; }

case "$scenario" in
record)
    start_xvfb
    start_fluid --record "$harness_tmp/rec.rp"
    started=$(now)

    # Pour while the pointer moves, then pull and swirl while it moves, with
    # reports along the way and a focus change in the middle.
    xdotool mousemove --window "$win" 200 150 keydown a
    for x in 220 260 300 340 380 420 460 500; do
        xdotool mousemove --window "$win" "$x" $((x / 2 + 60))
        sleep 0.1
    done
    space
    focus_away_and_back 0.2
    xdotool keyup a keydown a
    sleep 0.5
    xdotool keyup a
    xdotool mousemove --window "$win" 400 450 mousedown 1
    for x in 420 450 480 510 540 570 600; do
        xdotool mousemove --window "$win" "$x" 450
        sleep 0.05
    done
    space
    xdotool mousedown 3
    for x in 580 560 540 520 500 480 460 440 420; do
        xdotool mousemove --window "$win" "$x" $((900 - x))
        sleep 0.05
    done
    xdotool mouseup 1
    space
    for x in 440 460 480 500 520 540 560; do
        xdotool mousemove --window "$win" "$x" 470
        sleep 0.03
    done
    xdotool mouseup 3
    space
    sleep 0.2
    # The program writes the recording at least every second, and the
    # file ends at a line's end whenever it is read.
    sleep 1.1
    check "the recording is written while the program runs" [ -s "$harness_tmp/rec.rp" ]
    check "and ends at a line's end" [ "$(tail -c1 "$harness_tmp/rec.rp" | od -An -c | tr -d ' ')" = '\n' ]
    xdotool key Escape
    wait_exit
    seconds=$(awk -v a="$started" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
    check "exit status 0 after Escape" [ "$rc" -eq 0 ]
    check "nothing on stderr" [ ! -s "$harness_tmp/err" ]

    rec=$harness_tmp/rec.rp
    reports=$(grep -c '^||||' "$harness_tmp/out" || true)
    frames=$(awk '$1 == "frames" { n += $2 } END { print n }' "$rec")
    echo "recording: $(wc -c <"$rec") bytes, $(linecount "$rec") lines, $frames frames in $seconds s, $reports reports"
    echo "  moves within a frame: $(grep -c ' at ' "$rec" || true); holds: $(grep -c '^hold' "$rec" || true)"
    check "four reports or more" [ "$reports" -ge 4 ]
    check "it holds the pouring and both buttons" grep -q '^hold a' "$rec"
    check "  the left button" grep -q '^hold left' "$rec"
    check "  the right button" grep -q '^hold right' "$rec"
    check "it starts from the window's start" [ "$(head -n2 "$rec" | tr '\n' ' ')" = "recording 1 start " ]
    check "it ends with the Escape" [ "$(tail -n2 "$rec" | tr '\n' ' ')" = "hit escape frames 1 " ]

    "$REPLAY" "$rec" >"$harness_tmp/replayed" 2>"$harness_tmp/replay.err" || fail "the recording does not replay: $(cat "$harness_tmp/replay.err")"
    check "its replay prints what the window printed, byte for byte" cmp "$harness_tmp/out" "$harness_tmp/replayed"

    # A recording cut anywhere replays up to its last whole line or is
    # rejected at the cut line.
    size=$(wc -c <"$rec")
    for cut in 5 $(shuf -i 1-$((size - 1)) -n 12) $(grep -bo $'\n' "$rec" | sed -n '3p;$p' | cut -d: -f1); do
        head -c "$cut" "$rec" >"$harness_tmp/cut.rp"
        rc=0
        "$REPLAY" "$harness_tmp/cut.rp" >"$harness_tmp/cut.out" 2>"$harness_tmp/cut.err" || rc=$?
        if [ "$(tail -c1 "$harness_tmp/cut.rp" | od -An -c | tr -d ' ')" = '\n' ]; then
            [ "$rc" -eq 0 ] || fail "cut at $cut, a line's end, is rejected: $(cat "$harness_tmp/cut.err")"
            [ "$(head -c "$(wc -c <"$harness_tmp/cut.out")" "$harness_tmp/out" | cmp - "$harness_tmp/cut.out" && echo same)" = same ] ||
                fail "cut at $cut: the output is not the start of the window's"
        else
            [ "$rc" -eq 2 ] || fail "cut at $cut, within a line, gives status $rc"
            # Within the first line the recording is not yet known for one,
            # and the cut word itself is the error.
            grep -q "line $(linecount "$harness_tmp/cut.rp"): " "$harness_tmp/cut.err" ||
                fail "cut at $cut: the message does not name the cut line: $(cat "$harness_tmp/cut.err")"
            [ ! -s "$harness_tmp/cut.out" ] || fail "cut at $cut: rejected, yet it printed"
        fi
    done
    echo "ok: recordings cut at 15 places replay up to their last whole line or are rejected at the cut"
    ;;

scene)
    # The window on a scene, recorded: the recording holds the scene's lines
    # in place of the start and replays to the window's reports; so does the
    # scene's name given to the runner before the recording's frames.
    start_xvfb
    start_fluid --scene pegs --record "$harness_tmp/rec.rp"
    xdotool mousemove --window "$win" 300 200 keydown a
    sleep 0.4
    xdotool keyup a
    space
    xdotool mousemove --window "$win" 500 400 mousedown 1
    sleep 0.3
    xdotool mouseup 1
    space
    xdotool key Escape
    wait_exit
    check "exit status 0 after Escape" [ "$rc" -eq 0 ]
    check "nothing on stderr" [ ! -s "$harness_tmp/err" ]
    rec=$harness_tmp/rec.rp
    check "it starts with the scene's lines" [ "$(sed -n 2p "$rec")" = "disc 0x1.2cp+8 0x1.2cp+8 0x1.4p+3" ]
    check "  and its source" grep -q '^emit 0x1.f4p+8 0x1.4p+6 0x0p+0 0x1.cp+2 4$' "$rec"
    check "  not the one particle" [ "$(grep -c '^start' "$rec" || true)" -eq 0 ]
    "$REPLAY" "$rec" >"$harness_tmp/replayed" 2>"$harness_tmp/replay.err" || fail "the recording does not replay: $(cat "$harness_tmp/replay.err")"
    check "its replay prints what the window printed, byte for byte" cmp "$harness_tmp/out" "$harness_tmp/replayed"
    sed '1d' "$rec" | grep -v '^disc\|^emit' >"$harness_tmp/frames.rp"
    "$REPLAY" --scene pegs "$harness_tmp/frames.rp" >"$harness_tmp/byname" 2>&1 || fail "--scene pegs: $(cat "$harness_tmp/byname")"
    check "the scene by name and the frames give the same bytes" cmp "$harness_tmp/out" "$harness_tmp/byname"
    ;;

play)
    # Scripts with errors: fluid2d-replay's message, exit 2, no window (no
    # display is needed to see it).
    printf 'point 1 1\nframes 2\npointer 5\n' >"$harness_tmp/bad.rp"
    rc=0
    env -u DISPLAY "$FLUID" --play "$harness_tmp/bad.rp" >/dev/null 2>"$harness_tmp/bad.err" || rc=$?
    "$REPLAY" "$harness_tmp/bad.rp" >/dev/null 2>"$harness_tmp/bad.replay.err" || true
    check "a bad script: exit 2 before a window opens" [ "$rc" -eq 2 ]
    check "  with fluid2d-replay's message" [ "$(sed 's/^fluid2d: //' "$harness_tmp/bad.err")" = "$(sed 's/^fluid2d-replay: //' "$harness_tmp/bad.replay.err")" ]
    rc=0
    env -u DISPLAY "$FLUID" --play - <"$harness_tmp/bad.rp" >/dev/null 2>"$harness_tmp/bad.err" || rc=$?
    check "  and from standard input ('-'): exit 2" [ "$rc" -eq 2 ]
    check "  naming standard input and the line" grep -q '^fluid2d: standard input: line 3: ' "$harness_tmp/bad.err"
    # Whatever comes in, the load ends cleanly, before any window: a stream
    # without line ends at the longest line, endless commands out of memory
    # (the program itself, not through a launcher: an emulator's paths and
    # address space are its own).
    if command -v prlimit >/dev/null 2>&1 && [ "$(head -c2 "$FLUID")" != '#!' ]; then
        rc=0
        env -u DISPLAY "$FLUID" --play /dev/zero >/dev/null 2>"$harness_tmp/zero.err" || rc=$?
        check "--play /dev/zero: exit 2" [ "$rc" -eq 2 ]
        check "  the line too long" [ "$(cat "$harness_tmp/zero.err")" = \
            "fluid2d: /dev/zero: line 1: the line is longer than 65536 bytes, the most a line may have" ]
        rc=0
        yes 'frames 0' | env -u DISPLAY prlimit --as=300000000 "$FLUID" --threads 1 --play - >/dev/null \
            2>"$harness_tmp/endless.err" || rc=$?
        check "--play from an endless stream of commands, 300 MB of address space: exit 3" [ "$rc" -eq 3 ]
        check "  naming the line" grep -Eq '^fluid2d: standard input: line [0-9]+: out of memory$' "$harness_tmp/endless.err"
    fi
    check "  with no word of how to end typing it: standard input is a file" \
        [ "$(grep -c 'reading a script' "$harness_tmp/bad.err" || true)" -eq 0 ]

    start_xvfb
    cat >"$harness_tmp/play.rp" <<'SCRIPT'
start
block 300 450 30 12 6
frames 40
pointer 150 100
hold a
frames 25
pointer 170 110 at 7
frames 1
hit space
frames 10
release a
dump
pointer 400 500
hold left
frames 30
pointer 500 500 at 900
hold right
hit space
frames 30
release left
release right
hit space
frames 5
dump
hit escape
frames 1
frames 100
SCRIPT
    "$REPLAY" "$harness_tmp/play.rp" >"$harness_tmp/replayed"
    start_fluid --play "$harness_tmp/play.rp"
    wait_exit
    check "the script's 'hit escape' ends the program with 0" [ "$rc" -eq 0 ]
    check "it prints what fluid2d-replay prints, dumps and reports alike" cmp "$harness_tmp/out" "$harness_tmp/replayed"
    check "nothing on stderr" [ ! -s "$harness_tmp/err" ]

    # A script without an Escape hands the fluid over to the user.
    printf 'start\nframes 2\nhit space\nframes 1\n' >"$harness_tmp/short.rp"
    start_fluid --play "$harness_tmp/short.rp"
    sleep 0.3
    check "after the script the program goes on" kill -0 "$fluid_pid"
    n=$(report_count)
    check "and answers the user's space bar" [ "$n" -eq 1 ]
    xdotool key Escape
    wait_exit
    check "and the user's Escape" [ "$rc" -eq 0 ]
    ;;

typed)
    # --play - with standard input a terminal (under script(1)): how to end
    # the script, on the terminal, then the script's message and exit 2.
    need script
    printf 'point 1 1\nframes 2\npointer 5\n' >"$harness_tmp/bad.rp"
    rc=0
    env -u DISPLAY timeout 20 script -qec "'$FLUID' --play -" /dev/null <"$harness_tmp/bad.rp" >"$harness_tmp/tty" 2>&1 ||
        rc=$?
    check "typed at a terminal: how to end it, on the terminal" grep -q \
        '^fluid2d: reading a script from standard input: type its lines, then Ctrl-D at the start of a line to run it' \
        "$harness_tmp/tty"
    check "  then the script's message and exit 2" [ "$rc" -eq 2 ]
    check "  naming the line" grep -q '^fluid2d: standard input: line 3: ' "$harness_tmp/tty"
    ;;

picture)
    # The window's own pixels, read back before the swap, against the
    # picture the program draws: a few thousand particles, some beyond every
    # edge, some on the 1/512-pixel ties the snapping makes.
    start_xvfb
    cat >"$harness_tmp/pic.rp" <<'SCRIPT'
start
block 20 200 60 40 4.1
block 1021.7 765.3 3 3 0.3
block -3.1 -2.9 3 3 1.25
block -4 400 2 2 1.5
block 300.5 100.5 4 4 0.00390625
block 400.25 100.75 4 4 0.001953125
block 600.998046875 100.001953125 4 4 0.0009765625
point 1026 400
point 500 770
picture window-0.png
pointer 300 150
hold a
frames 60
picture window-1.png
release a
pointer 500 600
hold right
frames 40
release right
hold left
frames 25
picture window-2.png
hit escape
frames 1
SCRIPT
    mkdir "$harness_tmp/window" "$harness_tmp/drawn"
    (cd "$harness_tmp/drawn" && "$REPLAY" ../pic.rp >/dev/null) || fail "fluid2d-replay could not draw the pictures"
    cd "$harness_tmp/window"
    start_fluid --play ../pic.rp --readback
    wait_exit
    cd - >/dev/null
    check "the window played the script" [ "$rc" -eq 0 ]
    for n in 0 1 2; do
        p=window-$n.png
        [ -s "$harness_tmp/window/$p" ] || fail "the window wrote no $p"
        if cmp -s "$harness_tmp/window/$p" "$harness_tmp/drawn/$p"; then
            echo "ok: $p: the drawn picture is the window's frame, pixel for pixel"
        else
            d=$(compare -metric AE "$harness_tmp/window/$p" "$harness_tmp/drawn/$p" null: 2>&1 || true)
            fail "$p: $d pixels differ between the window's frame and the drawn picture"
        fi
    done
    ;;

shown)
    # The frame the X server shows, drawn the window's own way (in memory
    # and copied, under Mesa's software rasteriser; points elsewhere),
    # against the picture drawn: squares on every edge, on the 1/512-pixel
    # ties, over obstacles, held still by the paused frames that follow.
    need convert
    start_xvfb
    cat >"$harness_tmp/shown.rp" <<'SCRIPT'
start
wall 200 500 600 650 9
disc 800 200 50
block 20 200 60 40 4.1
block 1021.7 765.3 3 3 0.3
block -3.1 -2.9 3 3 1.25
block 300.5 100.5 4 4 0.00390625
block 600.998046875 100.001953125 4 4 0.0009765625
frames 2
picture shown.png
pause
frames 600
SCRIPT
    mkdir "$harness_tmp/window"
    cd "$harness_tmp/window"
    start_fluid --play ../shown.rp
    cd - >/dev/null
    n=0
    until [ -s "$harness_tmp/window/shown.png" ]; do
        n=$((n + 1))
        [ $n -le 100 ] || fail "the window wrote no shown.png"
        sleep 0.1
    done
    sleep 1
    "$XPROBE" save "$win" "$harness_tmp/saved" || fail "xprobe could not read the window"
    check "the window is 1024 x 768" [ "$(head -n1 "$harness_tmp/saved")" = "1024 768" ]
    tail -n +2 "$harness_tmp/saved" >"$harness_tmp/saved.rgb"
    convert "$harness_tmp/window/shown.png" rgb:"$harness_tmp/drawn.rgb"
    d=$(cmp -l "$harness_tmp/saved.rgb" "$harness_tmp/drawn.rgb" | wc -l || true)
    check "the frame shown is the drawn picture, pixel for pixel ($d bytes differ)" [ "$d" -eq 0 ]
    xdotool key Escape
    wait_exit
    check "Escape ends it with 0" [ "$rc" -eq 0 ]
    ;;

options)
    # The command lines of both programs: help and version on stdout with 0,
    # anything unknown one line on stderr with 2, before any window opens.
    # (The program may be run through a wrapper of another name.)
    for pair in "fluid2d=$FLUID" "fluid2d-replay=$REPLAY"; do
        name=${pair%%=*}
        prog=${pair#*=}
        out=$(env -u DISPLAY "$prog" --help) || fail "$name --help fails"
        check "$name --help shows its usage" grep -q "^usage: $name" <<<"$out"
        out=$(env -u DISPLAY "$prog" --version) || fail "$name --version fails"
        check "$name --version shows its version" grep -Eq "^$name [0-9]+\.[0-9]+" <<<"$out"
        rc=0
        env -u DISPLAY "$prog" --frobnicate >/dev/null 2>"$harness_tmp/err" || rc=$?
        check "$name --frobnicate: status 2" [ "$rc" -eq 2 ]
        check "  and one line on stderr" [ "$(wc -l <"$harness_tmp/err")" -eq 1 ]
    done
    rm -f "$harness_tmp/err"
    for bad in "$harness_tmp/no/such/folder/rec.rp" "$harness_tmp" "--record"; do
        rc=0
        if [ "$bad" = --record ]; then
            env -u DISPLAY "$FLUID" --record >/dev/null 2>"$harness_tmp/err" || rc=$?
        else
            env -u DISPLAY "$FLUID" --record "$bad" >/dev/null 2>"$harness_tmp/err" || rc=$?
        fi
        check "--record ${bad#$harness_tmp}: status 2, before a window (none is there to open)" [ "$rc" -eq 2 ]
        check "  one line on stderr" [ "$(wc -l <"$harness_tmp/err")" -eq 1 ]
    done
    # Without a display there is no session: the program exits with 1 and
    # leaves no empty recording behind.
    rc=0
    env -u DISPLAY "$FLUID" --record "$harness_tmp/none.rp" >/dev/null 2>&1 || rc=$?
    check "--record without a display: status 1" [ "$rc" -eq 1 ]
    check "  and no recording left" [ ! -e "$harness_tmp/none.rp" ]
    ;;

writefailures)
    # Output that cannot be written: one line on stderr naming the file and
    # the system's reason, the moment it fails. A live session goes on (the
    # window is what the user watches) and ends with 2 at Escape; a played
    # script stops at its line with 2.
    start_xvfb
    real=$FLUID
    # Standard output on a full disk, then on a pipe whose reader has gone.
    for to in full pipe; do
        if [ $to = full ]; then
            printf '#!/bin/sh\nexec "%s" "$@" >/dev/full\n' "$real" >"$harness_tmp/wrapped"
            reason="No space left on device"
        else
            printf '#!/bin/bash\nexec "%s" "$@" > >(exec true)\n' "$real" >"$harness_tmp/wrapped"
            reason="Broken pipe"
        fi
        chmod +x "$harness_tmp/wrapped"
        FLUID=$harness_tmp/wrapped
        start_fluid
        sleep 0.5
        xdotool key space
        wait_stderr "standard output to $to, after the space bar"
        sleep 0.3
        check "standard output to $to: said at once" \
            [ "$(cat "$harness_tmp/err")" = "fluid2d: cannot write standard output: $reason" ]
        check "  and the window goes on" kill -0 "$fluid_pid"
        xdotool key space
        sleep 0.3
        check "  said once" [ "$(wc -l <"$harness_tmp/err")" -eq 1 ]
        xdotool key Escape
        wait_exit
        check "  Escape ends it with 2" [ "$rc" -eq 2 ]
    done
    FLUID=$real

    # A recording on a full disk.
    start_fluid --record /dev/full
    wait_stderr "--record /dev/full"
    sleep 0.2
    check "--record /dev/full: said at once" [ "$(cat "$harness_tmp/err")" = \
        "fluid2d: cannot write the recording /dev/full: No space left on device (it holds none of its frames; the session goes on unrecorded)" ]
    check "  and the window goes on" kill -0 "$fluid_pid"
    xdotool key Escape
    wait_exit
    check "  Escape ends it with 2" [ "$rc" -eq 2 ]

    # A recording that fills its disk half-way through a write (here the
    # file size limit, as a full disk of a few kilobytes would): the file is
    # cut back to its last whole line and replays, up to the frame the
    # message names.
    printf '#!/bin/sh\nulimit -f 4\ntrap "" XFSZ\nexec "%s" "$@" >/dev/null\n' "$real" >"$harness_tmp/wrapped"
    chmod +x "$harness_tmp/wrapped"
    FLUID=$harness_tmp/wrapped
    start_fluid --record "$harness_tmp/torn.rp"
    xdotool mousemove --window "$win" 300 200 keydown a
    n=0
    until [ -s "$harness_tmp/err" ]; do
        n=$((n + 1))
        [ $n -le 300 ] || fail "a recording past the size limit: no message"
        xdotool mousemove --window "$win" $((300 + n % 200)) $((200 + n % 7))
        sleep 0.03
    done
    xdotool keyup a
    sleep 0.2
    held=$(sed -nE 's/^fluid2d: cannot write the recording .*: File too large \(it holds its first ([0-9]+) frames; the session goes on unrecorded\)$/\1/p' "$harness_tmp/err")
    check "a recording past the size limit: said at once, with the frames it holds" [ -n "$held" ]
    check "  once" [ "$(wc -l <"$harness_tmp/err")" -eq 1 ]
    check "  and the window goes on" kill -0 "$fluid_pid"
    xdotool key Escape
    wait_exit
    FLUID=$real
    check "  Escape ends it with 2" [ "$rc" -eq 2 ]
    check "  the file ends at a line's end" [ "$(tail -c1 "$harness_tmp/torn.rp" | od -An -c | tr -d ' ')" = '\n' ]
    "$REPLAY" "$harness_tmp/torn.rp" >/dev/null 2>"$harness_tmp/replay.err" ||
        fail "the torn recording does not replay: $(cat "$harness_tmp/replay.err")"
    echo "ok:   and replays"
    check "  the frames the message names" \
        [ "$(awk '$1 == "frames" { n += $2 } END { print n + 0 }' "$harness_tmp/torn.rp")" -eq "$held" ]
    : >"$harness_tmp/err"

    # A played script's dump to a full disk, and its picture past a file
    # size limit: the line, the file, the reason; the old picture stays.
    printf 'start\nframes 2\ndump\nframes 100\n' >"$harness_tmp/dump.rp"
    rc=0
    "$real" --play "$harness_tmp/dump.rp" >/dev/full 2>"$harness_tmp/err" || rc=$?
    check "--play, a dump to a full disk: status 2" [ "$rc" -eq 2 ]
    check "  the line and the reason" [ "$(cat "$harness_tmp/err")" = \
        "fluid2d: $harness_tmp/dump.rp: line 3: cannot write standard output: No space left on device" ]
    printf 'start\nblock 100 100 100 50 5\nframes 2\npicture %s/p.png\nframes 100\n' "$harness_tmp" >"$harness_tmp/pic.rp"
    echo "the picture before" >"$harness_tmp/p.png"
    rc=0
    (ulimit -f 1 && trap '' XFSZ && exec "$real" --play "$harness_tmp/pic.rp") >/dev/null 2>"$harness_tmp/err" || rc=$?
    check "--play, a picture past the file size limit: status 2" [ "$rc" -eq 2 ]
    check "  the line, the file and the reason" [ "$(cat "$harness_tmp/err")" = \
        "fluid2d: $harness_tmp/pic.rp: line 4: cannot write the picture $harness_tmp/p.png: File too large" ]
    check "  the old picture stays" [ "$(cat "$harness_tmp/p.png")" = "the picture before" ]
    check "  and no temporary file" [ -z "$(ls "$harness_tmp" | grep '^p\.png\.' || true)" ]
    ;;

closedstreams)
    # After the played script below: with standard output closed, status 2
    # and PROGRAM's message naming the line; else 0, fluid2d-replay's output
    # and the picture.
    check_played() {  # check_played PROGRAM WHO
        if [ "$fd" -eq 1 ]; then
            check "$what: $2 stops with 2" [ "$rc" -eq 2 ]
            check "  naming the line" [ "$(cat "$harness_tmp/err")" = \
                "$1: $harness_tmp/play.rp: line 5: cannot write standard output: Bad file descriptor" ]
        else
            check "$what: $2 ends with 0" [ "$rc" -eq 0 ]
            check "  printing what fluid2d-replay prints" cmp "$harness_tmp/out" "$harness_tmp/play.expected"
            check "  and its picture" [ "$(head -c4 "$harness_tmp/p.png" | tail -c3)" = PNG ]
        fi
    }

    # Started with a standard stream closed: no file or connection the
    # program opens takes its descriptor. The window, --record and --play go
    # on as with the stream open; a report that cannot be written is said on
    # standard error once and the session ends with 2 at Escape; a played
    # script stops at its line with 2, as on a full disk. The runner alike.
    start_xvfb
    real=$FLUID
    names=(input output error)
    # Three seconds of frames first, for the window to be found before the
    # script ends it.
    printf 'start\nblock 300 450 20 10 6\nframes 180\nhit space\nframes 1\ndump\npicture %s/p.png\nhit escape\nframes 1\n' \
        "$harness_tmp" >"$harness_tmp/play.rp"
    "$REPLAY" "$harness_tmp/play.rp" >"$harness_tmp/play.expected"
    for fd in 0 1 2; do
        what="standard ${names[$fd]} closed"
        printf '#!/bin/sh\nexec "%s" "$@" %d>&-\n' "$real" "$fd" >"$harness_tmp/wrapped"
        printf '#!/bin/sh\nexec "%s" "$@" %d>&-\n' "$REPLAY" "$fd" >"$harness_tmp/wrappedreplay"
        chmod +x "$harness_tmp/wrapped" "$harness_tmp/wrappedreplay"
        FLUID=$harness_tmp/wrapped

        # The window, live: a report, then Escape.
        start_fluid
        sleep 0.3
        if [ "$fd" -eq 1 ]; then
            xdotool key space
            wait_stderr "$what, after the space bar"
            sleep 0.2
            check "$what: the window says the report cannot be written" \
                [ "$(cat "$harness_tmp/err")" = "fluid2d: cannot write standard output: Bad file descriptor" ]
            check "  and goes on" kill -0 "$fluid_pid"
        else
            space
        fi
        xdotool key Escape
        wait_exit
        check "$what: the window ends at Escape with $((fd == 1 ? 2 : 0))" [ "$rc" -eq $((fd == 1 ? 2 : 0)) ]
        [ "$fd" -eq 1 ] || check "  nothing on stderr" [ ! -s "$harness_tmp/err" ]

        # A recording: poured, reported, and replayed to the same reports.
        start_fluid --record "$harness_tmp/rec.rp"
        xdotool mousemove --window "$win" 300 200 keydown a
        sleep 0.3
        xdotool mousemove --window "$win" 350 220 keyup a
        if [ "$fd" -eq 1 ]; then
            # The report the window could not write: said once it was made.
            xdotool key space
            wait_stderr "$what: --record, after the space bar"
        else
            space
        fi
        xdotool key Escape
        wait_exit
        check "$what: --record ends with $((fd == 1 ? 2 : 0))" [ "$rc" -eq $((fd == 1 ? 2 : 0)) ]
        "$REPLAY" "$harness_tmp/rec.rp" >"$harness_tmp/replayed" 2>"$harness_tmp/replay.err" ||
            fail "$what: the recording does not replay: $(cat "$harness_tmp/replay.err")"
        check "  the recording holds no report" [ "$(grep -c '|||' "$harness_tmp/rec.rp" || true)" -eq 0 ]
        check "  and replays to the session's report" [ "$(grep -c '^||||' "$harness_tmp/replayed" || true)" -eq 1 ]
        [ "$fd" -eq 1 ] || check "  byte for byte" cmp "$harness_tmp/out" "$harness_tmp/replayed"

        # A played script with a report, a dump and a picture.
        rm -f "$harness_tmp/p.png"
        start_fluid --play "$harness_tmp/play.rp"
        wait_exit
        check_played fluid2d --play

        # The runner.
        rm -f "$harness_tmp/p.png"
        rc=0
        "$harness_tmp/wrappedreplay" "$harness_tmp/play.rp" >"$harness_tmp/out" 2>"$harness_tmp/err" || rc=$?
        check_played fluid2d-replay "the runner"
    done
    rc=0
    "$REPLAY" >/dev/null 2>"$harness_tmp/err" <&- || rc=$?
    check "the runner on a closed standard input: 2" [ "$rc" -eq 2 ]
    check "  and why" [ "$(cat "$harness_tmp/err")" = "fluid2d-replay: cannot read standard input: Bad file descriptor" ]
    FLUID=$real
    ;;

outofmemory)
    # A played script that runs out of memory: the runner's message naming
    # the line, status 3, and the window closed as at Escape. The address
    # space is capped once the window is up, at what it takes then and a
    # quarter of a gigabyte more; the script's block needs over a gigabyte.
    need prlimit
    start_xvfb
    printf 'start\nframes 300\nblock 0 0 4000 4000 0.01\nframes 1\n' >"$harness_tmp/big.rp"
    start_fluid --play "$harness_tmp/big.rp"
    size=$(awk '/^VmSize:/ { print $2 }' "/proc/$fluid_pid/status")
    prlimit --pid "$fluid_pid" --as=$(((size + 256 * 1024) * 1024)) || fail "prlimit"
    wait_exit
    check "out of memory: status 3" [ "$rc" -eq 3 ]
    check "  the runner's message, naming the line" \
        [ "$(cat "$harness_tmp/err")" = "fluid2d: $harness_tmp/big.rp: line 3: out of memory" ]
    check "  the window is gone" [ -z "$(xdotool search --onlyvisible --name fluid2d 2>/dev/null || true)" ]
    ;;

*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
echo "PASS: $scenario"

#!/usr/bin/env bash
# The panel (fluid2d --panel) end to end in a private Xvfb, driven by real X
# input: what it shows, its keys and buttons, the close button, and the
# recording of a session with pauses, steps and a restart.
# Usage: panel.sh SCENARIO FLUID REPLAY XPROBE
set -euo pipefail
scenario=$1
FLUID=$(realpath "$2")
REPLAY=$(realpath "$3")
XPROBE=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=harness.sh
. "$here/harness.sh"

# The panel lies over the top-right corner; this part of it is covered
# whatever the report's lines make its width.
panelrect=(780 40 1010 200)
panelarea=$(((panelrect[2] - panelrect[0]) * (panelrect[3] - panelrect[1])))
panellit() { field lit "$("$XPROBE" stats "$win" 0 0 0 "${panelrect[@]}")"; }
# The colour of the Pause and Restart buttons under Mesa (Dear ImGui's dark
# style over the panel's grey); the first such pixel, by rows, is the Pause
# button's top-left corner.
buttoncolour=(35 69 109)

# While paused the report waits for a frame that steps: space, then N. Echoes
# the particle count the report gives; the step pours when A is held.
paused_count() {
    local before n=0
    before=$(reports)
    xdotool key space
    xdotool key n
    while [ "$(reports)" -le "$before" ] || [ "$(grep -c $'\r$' "$harness_tmp/out")" -lt $(((before + 1) * 6)) ]; do
        n=$((n + 1))
        [ $n -le 200 ] || fail "no report after space and N"
        sleep 0.02
    done
    grep -a ' particles = ' "$harness_tmp/out" | tail -n1 | sed -E 's/^-?[0-9]+ misses for ([0-9]+) particles.*/\1/'
}

# Presses the panel's Pause button with the left mouse button, holding it
# for $1 seconds.
# The panel's width follows its lines, so the button is looked for until it
# stays put.
# The Pause button's top-left corner ("x=X y=Y"), once it stays put.
pause_button_at() {
    local at="" before=x n=0
    until [ -n "$at" ] && [ "$at" = "$before" ]; do
        n=$((n + 1))
        [ $n -le 50 ] || fail "no Pause button on the panel, or it will not stay put"
        before=$at
        sleep 0.1
        at=$("$XPROBE" find "$win" "${buttoncolour[@]}") || at=""
    done
    echo "$at"
}

press_pause_button() {
    local at x y
    at=$(pause_button_at)
    x=$(field x "$at")
    y=$(field y "$at")
    xdotool mousemove --window "$win" $((x + 12)) $((y + 6)) mousedown 1
    sleep "$1"
    xdotool mouseup 1
    sleep 0.3
}

# Clicks the Pause button, then holds A for half a second with the pointer
# away from the panel; before and after are the particle counts that $1
# (report_count or paused_count) gives on either side of it.
click_pause_then_pour() {
    press_pause_button 0.1
    xdotool mousemove --window "$win" 300 400
    before=$("$1")
    xdotool keydown a
    sleep 0.5
    xdotool keyup a
    after=$("$1")
}

# Clicks tool $1 (its index on the tool row) of the panel as it stands
# now (a report widens it); $2 names it in the failure.
choose_tool() {
    local at
    "$XPROBE" save "$win" "$harness_tmp/frame" || fail "cannot read the frame back"
    at=$(python3 "$here/toolrow.py" button "$harness_tmp/frame" "$1") || fail "no $2 button: $at"
    xdotool mousemove --window "$win" $at click 1
    sleep 0.3
}

# The session's recording ($rec) replayed: fluid2d-replay prints what the
# window printed, and the window plays it, panel and all, to the same bytes.
replays_as_recorded() {
    "$REPLAY" "$rec" >"$harness_tmp/replayed" 2>"$harness_tmp/replay.err" ||
        fail "the recording does not replay: $(cat "$harness_tmp/replay.err")"
    check "fluid2d-replay prints what the window printed, byte for byte" cmp "$harness_tmp/out" "$harness_tmp/replayed"
    cp "$harness_tmp/out" "$harness_tmp/recorded"
    { cat "$rec"; printf 'hit escape\nframes 1\n'; } >"$harness_tmp/play.rp"
    start_fluid --panel --play "$harness_tmp/play.rp"
    wait_exit
    check "--play runs the recording to its Escape" [ "$rc" -eq 0 ]
    check "  printing the same bytes" cmp "$harness_tmp/out" "$harness_tmp/recorded"
}

case "$scenario" in
opens)
    # Panel mode opens, the frame the X server shows has the panel, and the
    # close button ends it with 0.
    start_xvfb
    start_fluid --panel
    n=0
    until [ "$(panellit)" -ge $((panelarea * 95 / 100)) ]; do
        n=$((n + 1))
        [ $n -le 50 ] || fail "no panel on screen ($(panellit) of $panelarea pixels of its corner lit)"
        sleep 0.1
    done
    echo "ok: the panel is on screen"
    p=$("$XPROBE" stats "$win" 0 0 0 0 0 560 768)
    check "beside it the fluid alone: one 5x5 particle" [ "$(field lit "$p")" -eq 25 ]
    "$XPROBE" close "$win"
    wait_exit
    check "the close button ends it with 0" [ "$rc" -eq 0 ]
    ;;

controls)
    start_xvfb
    start_fluid --panel
    sleep 0.5

    # The frame read back from the X server: the panel's opaque block at the
    # top right, the fluid's one particle elsewhere.
    lit=$(panellit)
    check "the panel is on screen ($lit of $panelarea pixels of its corner lit)" [ "$lit" -ge $((panelarea * 95 / 100)) ]
    p=$("$XPROBE" stats "$win" 0 0 0 0 0 560 768)
    check "beside it the fluid alone: one 5x5 particle" [ "$(field lit "$p")" -eq 25 ]

    # P pauses: a second with A held pours nothing.
    xdotool mousemove --window "$win" 300 400
    xdotool key p
    sleep 0.3
    n0=$(paused_count)
    check "paused, N with space reports the one particle" [ "$n0" -eq 1 ]
    xdotool keydown a
    sleep 1
    xdotool keyup a
    sleep 0.2
    n1=$(paused_count)
    check "a second paused with A held adds no particle" [ "$n1" -eq "$n0" ]

    # N three times with A held: three frames' work, six particles each.
    xdotool keydown a
    for _ in 1 2 3; do
        xdotool key n
        sleep 0.15
    done
    sleep 0.2
    xdotool keyup a
    n2=$(paused_count)
    check "N three times with A held adds exactly 18" [ "$n2" -eq $((n1 + 18)) ]

    # R: the start-up scene, still paused; with the panel hidden (F1) the
    # window shows the fluid alone, pixel for pixel the start scene's
    # picture.
    xdotool key r
    sleep 0.3
    xdotool key F1
    sleep 0.3
    check "F1 hides the panel" [ "$(panellit)" -eq 0 ]
    import -window "$win" "$harness_tmp/restarted.png"
    (cd "$harness_tmp" && printf 'start\npicture start.png\n' | "$REPLAY" - >/dev/null) || fail "no start picture"
    d=$(compare -metric AE "$harness_tmp/restarted.png" "$harness_tmp/start.png" null: 2>&1 || true)
    check "R shows the start-up scene, pixel for pixel (differing: $d)" [ "$d" = 0 ]
    xdotool key F1
    sleep 0.3
    check "F1 shows it again" [ "$(panellit)" -ge $((panelarea * 95 / 100)) ]
    n3=$(paused_count)
    check "and the restart left one particle" [ "$n3" -eq 1 ]
    # Its report is a digit narrower than the last (1 particle, not 19):
    # the kept panel is the one drawn anew with the pointer on it, at the
    # same place, but for the frames a second (the second line).
    sleep 0.3
    "$XPROBE" save "$win" "$harness_tmp/kept"
    xdotool mousemove --window "$win" 800 460
    sleep 0.3
    d=$("$XPROBE" differ "$win" "$harness_tmp/kept")
    xdotool mousemove --window "$win" 300 400
    check "the narrower panel is kept where it is drawn ($d)" \
        bash -c "[ $(field differ "$d") -eq 0 ] || { [ $(field y0 "$d") -ge 40 ] && [ $(field y1 "$d") -le 72 ]; }"

    # The Pause button does what P does: a click resumes, and A pours.
    click_pause_then_pour report_count
    n4=$before n5=$after
    check "the Pause button resumes ($n4, then $n5 particles)" [ "$n5" -gt "$n4" ]
    # While the fluid runs the panel's width follows its changing figures,
    # so a click can land beside the button it was aimed at: the button is
    # looked for again and clicked again, three times at most.
    for try in 1 2 3; do
        click_pause_then_pour paused_count
        n6=$before n7=$after
        [ "$n7" -ne "$n6" ] || break
        echo "note: the click $try did not pause ($n6, then $n7 particles); the button is looked for again"
    done
    check "and pauses" [ "$n7" -eq "$n6" ]

    # The close button ends panel mode with 0.
    "$XPROBE" close "$win"
    wait_exit
    check "the close button ends it with 0" [ "$rc" -eq 0 ]
    check "nothing on stderr" [ ! -s "$harness_tmp/err" ]
    ;;

covered)
    # While the panel's pixels are kept, the squares wholly under it are not
    # drawn. The frame must stay the one drawn with every square under the
    # panel, as while the pointer is on it (the panel is then drawn anew
    # over the whole fluid each frame). The fluid fills the window.
    printf 'block 2 200 200 100 5\nframes 60\npause\nframes 100000\n' >"$harness_tmp/full.rp"
    start_xvfb
    start_fluid --panel --play "$harness_tmp/full.rp"
    xdotool mousemove --window "$win" 100 700
    # Paused once two frames half a second apart differ on the panel alone
    # (its frames a second may change).
    n=0
    "$XPROBE" save "$win" "$harness_tmp/kept"
    until sleep 0.5 && d=$("$XPROBE" differ "$win" "$harness_tmp/kept") &&
        { [ "$(field differ "$d")" -eq 0 ] || [ "$(field x0 "$d")" -ge 750 ]; }; do
        n=$((n + 1))
        [ $n -le 60 ] || fail "the fluid did not stop ($d)"
        "$XPROBE" save "$win" "$harness_tmp/kept"
    done
    "$XPROBE" save "$win" "$harness_tmp/kept"
    lit=$(panellit)
    check "the panel is on screen ($lit of $panelarea pixels of its corner lit)" [ "$lit" -ge $((panelarea * 95 / 100)) ]
    # On the figures' labels at the panel's left, where nothing lights up
    # (the buttons, sliders, tools and view menu below all do).
    xdotool mousemove --window "$win" 590 140
    sleep 0.3
    d=$("$XPROBE" differ "$win" "$harness_tmp/kept")
    echo "drawn anew against kept: $d"
    # The frames a second's figure, at the panel's top right: from x = 790
    # with the panel's four buttons.
    check "the same pixels but for the frames a second" \
        bash -c "[ $(field differ "$d") -eq 0 ] || { [ $(field x0 "$d") -ge 700 ] && [ $(field y1 "$d") -le 100 ]; }"
    xdotool mousemove --window "$win" 100 700
    "$XPROBE" close "$win"
    wait_exit
    check "the close button ends it with 0" [ "$rc" -eq 0 ]
    ;;

plain)
    # Without --panel: no panel, P, N, R, [, ] and Ctrl+S are not controls,
    # and a close request is ignored.
    start_xvfb
    cd "$harness_tmp"
    start_fluid
    sleep 0.3
    check "no panel" [ "$(panellit)" -eq 0 ]
    xdotool mousemove --window "$win" 300 400
    xdotool key p
    xdotool keydown a
    sleep 0.5
    xdotool keyup a
    n1=$(report_count)
    check "P does not pause: A pours ($n1 particles)" [ "$n1" -gt 1 ]
    xdotool key n r bracketleft bracketright ctrl+s
    sleep 0.3
    n2=$(report_count)
    check "N, R, [, ] and Ctrl+S change nothing" [ "$n2" -eq "$n1" ]
    check "  and save nothing" [ ! -e fluid2d-session.rp ]
    "$XPROBE" close "$win"
    sleep 0.5
    check "a close request leaves it running" kill -0 "$fluid_pid"
    xdotool key Escape
    wait_exit
    check "Escape ends it with 0" [ "$rc" -eq 0 ]
    ;;

sliders)
    # The sliders and presets with real X input: a slider dragged past its
    # end, a reset, a preset clicked; each acts on the fluid from the next
    # frame, is recorded as the set lines it makes, and the recording
    # replays to the window's bytes. The sliders stand under the buttons,
    # a row every 23 pixels, their frames from 52 to 172 pixels right of the
    # Pause button's left edge; the presets in the row under them.
    start_xvfb
    start_fluid --panel --record "$harness_tmp/rec.rp"
    xdotool mousemove --window "$win" 300 300 keydown a
    sleep 0.5
    xdotool keyup a
    # Where the Pause button is now: a report widens the panel.
    locate() {
        local at
        at=$(pause_button_at)
        x0=$(field x "$at")
        y0=$(field y "$at")
    }
    row() { echo $((y0 + 34 + 23 * $1)); }
    # Drags along row $1 from x0 + $2 through the x offsets after it. Each
    # position is held for a few frames of a slow machine: the panel sees
    # the pointer once a frame.
    drag() {
        local y
        locate
        y=$(row "$1")
        xdotool mousemove --window "$win" $((x0 + $2)) "$y"
        sleep 0.4
        xdotool mousedown 1
        shift 2
        for dx in "$@"; do
            sleep 0.4
            xdotool mousemove --window "$win" $((x0 + dx)) "$y"
        done
        sleep 0.4
        xdotool mouseup 1
        sleep 0.4
    }
    press() {
        locate
        xdotool mousemove --window "$win" $((x0 + $1)) "$(row "$2")"
        sleep 0.4
        xdotool mousedown 1
        sleep 0.3
        xdotool mouseup 1
        sleep 0.4
    }
    report_count >/dev/null
    # Viscosity sigma (row 5) dragged from its left end far past its right.
    drag 5 56 80 140 200 300
    xdotool mousemove --window "$win" 300 300
    sleep 0.3
    report_count >/dev/null
    # Gravity y (row 1) dragged past its left end, then reset; then zero
    # gravity, the fourth preset.
    drag 1 120 100 60 30
    press 20 1
    press 200 7
    xdotool mousemove --window "$win" 300 300
    sleep 0.3
    report_count >/dev/null
    "$XPROBE" close "$win"
    wait_exit
    check "the close button ends the session with 0" [ "$rc" -eq 0 ]
    check "nothing on stderr" [ ! -s "$harness_tmp/err" ]

    rec=$harness_tmp/rec.rp
    grep '^set' "$rec" | sort -u | sed 's/^/recorded: /'
    check "the slider dragged past its end gives its highest viscosity" \
        grep -q '^set viscosity 0x1.99999ap-3 0x0p+0$' "$rec"
    check "gravity dragged to its lowest" grep -q '^set gravity 0x0p+0 -0x1.1eb852p-5$' "$rec"
    check "the reset gives the default gravity back" grep -q '^set gravity 0x0p+0 0x1.1eb852p-5$' "$rec"
    check "the zero-gravity preset" grep -q '^set gravity 0x0p+0 0x0p+0$' "$rec"
    check "a press on the panel is not the fluid's: no 'hold left'" bash -c "! grep -q '^hold left' '$rec'"
    "$REPLAY" "$rec" >"$harness_tmp/replayed" 2>"$harness_tmp/replay.err" ||
        fail "the recording does not replay: $(cat "$harness_tmp/replay.err")"
    check "fluid2d-replay prints what the window printed, byte for byte" cmp "$harness_tmp/out" "$harness_tmp/replayed"
    ;;

record)
    # A session with the panel: pauses, steps with A held, a press held on
    # the Pause button, a restart, reports; ended by the close button.
    start_xvfb
    start_fluid --panel --record "$harness_tmp/rec.rp"
    xdotool mousemove --window "$win" 300 300 keydown a
    sleep 0.4
    report_count >/dev/null
    xdotool key p
    sleep 0.2
    xdotool key n
    sleep 0.1
    xdotool key n
    paused_count >/dev/null
    xdotool keyup a
    xdotool key p
    sleep 0.3
    # Held on the button while the fluid runs: the fluid must not see it.
    press_pause_button 0.5
    xdotool mousemove --window "$win" 400 300
    xdotool keydown a
    paused_count >/dev/null
    xdotool keyup a
    xdotool key p r
    sleep 0.3
    xdotool keydown a
    sleep 0.3
    xdotool keyup a
    report_count >/dev/null
    xdotool key r p
    paused_count >/dev/null
    "$XPROBE" close "$win"
    wait_exit
    check "the close button ends the session with 0" [ "$rc" -eq 0 ]
    check "nothing on stderr" [ ! -s "$harness_tmp/err" ]

    rec=$harness_tmp/rec.rp
    for command in pause resume step restart; do
        check "the recording has its '$command' lines ($(grep -c "^$command\$" "$rec"))" grep -q "^$command\$" "$rec"
    done
    check "a press on the panel is not the fluid's: no 'hold left'" bash -c "! grep -q '^hold left' '$rec'"
    replays_as_recorded
    ;;

tools)
    # The wall tool chosen on the panel's tool row, a wall dragged with the
    # left button: on screen while dragged and once made, in the recording,
    # and the recording replays to the same bytes. A pour onto it shows in
    # the reports.
    start_xvfb
    start_fluid --panel --record "$harness_tmp/rec.rp"
    sleep 0.5
    choose_tool 2 Wall
    xdotool mousemove --window "$win" 200 400 mousedown 1
    for x in 250 300 350 400 450 500; do
        xdotool mousemove --window "$win" "$x" $((400 + (x - 200) / 6))
        sleep 0.05
    done
    sleep 0.2
    p=$("$XPROBE" stats "$win" 0 0 0 300 410 400 430)
    check "the wall is drawn while dragged ($(field lit "$p") pixels lit)" [ "$(field lit "$p")" -gt 50 ]
    xdotool mouseup 1
    sleep 0.3
    # Back to pull/swirl, and a pour above the wall that lands on it.
    choose_tool 1 Pull/swirl
    xdotool mousemove --window "$win" 350 300 keydown a
    sleep 0.5
    xdotool keyup a
    sleep 1
    report_count >/dev/null
    "$XPROBE" save "$win" "$harness_tmp/frame" || fail "cannot read the frame back"
    line=$(grep '^wall ' "$harness_tmp/rec.rp" || true)
    check "the recording has the wall ($line)" [ "$(grep -c '^wall ' "$harness_tmp/rec.rp")" -eq 1 ]
    read -r _ x0 y0 x1 y1 t <<<"$line"
    shown=$(python3 "$here/toolrow.py" wall "$harness_tmp/frame" "$x0" "$y0" "$x1" "$y1" "$t")
    check "the frame read back has the wall's pixels and no others grey ($shown)" [ "$shown" = ok ]
    "$XPROBE" close "$win"
    wait_exit
    check "the close button ends the session with 0" [ "$rc" -eq 0 ]
    check "nothing on stderr" [ ! -s "$harness_tmp/err" ]
    rec=$harness_tmp/rec.rp
    check "the tool's press is not the fluid's: no 'hold left'" bash -c "! grep -q '^hold left' '$rec'"
    replays_as_recorded
    ;;

scenes)
    # The scene menu and [ and ] with real X input: ] from the start goes
    # round to the first scene, [ back to the start, a click on the menu to
    # another; each makes its scene (its particles in the reports), is
    # recorded as reset and the scene's lines, and the recording replays to
    # the window's bytes.
    start_xvfb
    start_fluid --panel --record "$harness_tmp/rec.rp"
    sleep 0.5
    xdotool mousemove --window "$win" 300 400
    xdotool key bracketright
    sleep 0.3
    n=$(report_count)
    check "] goes on to the first scene, the blob's 400 particles ($n)" [ "$n" -eq 400 ]
    xdotool key bracketleft
    sleep 0.3
    n=$(report_count)
    check "[ goes back to the start's one particle ($n)" [ "$n" -eq 1 ]
    xdotool key bracketright
    sleep 0.5
    "$XPROBE" save "$win" "$harness_tmp/frame" || fail "cannot read the frame back"
    at=$(python3 "$here/toolrow.py" scene "$harness_tmp/frame" 1) || fail "no scene menu: $at"
    xdotool mousemove --window "$win" $at click 1
    sleep 0.3
    xdotool mousemove --window "$win" 300 400
    n=$(report_count)
    check "the menu's second scene, the dam break's 800 particles ($n)" [ "$n" -eq 800 ]
    "$XPROBE" close "$win"
    wait_exit
    check "the close button ends the session with 0" [ "$rc" -eq 0 ]
    check "nothing on stderr" [ ! -s "$harness_tmp/err" ]
    rec=$harness_tmp/rec.rp
    check "the recording has a reset for each change of scene" [ "$(grep -c '^reset$' "$rec")" -eq 4 ]
    check "  each followed by the scene's lines" grep -qz $'\nreset\nset gravity 0x0p+0 0x0p+0\nblock ' "$rec"
    replays_as_recorded
    ;;

save)
    # Ctrl+S with no --record: the session kept since the last restart is
    # written to fluid2d-session.rp in the current folder; it begins with the
    # box the restart kept (the blob's gravity), and fluid2d-replay of it
    # prints what the window printed since the restart, byte for byte, as
    # does --play. The window goes on.
    start_xvfb
    cd "$harness_tmp"
    start_fluid --panel
    sleep 0.5
    xdotool mousemove --window "$win" 300 400
    xdotool key bracketright
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    xdotool mouseup 1
    report_count >/dev/null
    xdotool key r
    sleep 0.3
    # What the window printed before the restart.
    offset=$(stat -c %s "$harness_tmp/out")
    xdotool mousemove --window "$win" 400 300 keydown a
    sleep 0.4
    xdotool keyup a
    report_count >/dev/null
    xdotool mousemove --window "$win" 420 320 mousedown 3
    sleep 0.3
    xdotool mouseup 3
    report_count >/dev/null
    xdotool key ctrl+s
    n=0
    until [ -s fluid2d-session.rp ]; do
        n=$((n + 1))
        [ $n -le 100 ] || fail "Ctrl+S wrote no fluid2d-session.rp"
        sleep 0.05
    done
    sleep 0.2
    head -c 200 fluid2d-session.rp | head -n 4 >"$harness_tmp/head"
    check "the kept session begins with the box the restart kept, then start" \
        cmp "$harness_tmp/head" <(printf 'recording 1\npointer 300 400\nset gravity 0x0p+0 0x0p+0\nstart\n')
    tail -c +$((offset + 1)) "$harness_tmp/out" >"$harness_tmp/since"
    "$REPLAY" fluid2d-session.rp >"$harness_tmp/replayed" 2>"$harness_tmp/replay.err" ||
        fail "the saved session does not replay: $(cat "$harness_tmp/replay.err")"
    check "fluid2d-replay of it prints what the window printed since the restart, byte for byte" \
        cmp "$harness_tmp/since" "$harness_tmp/replayed"
    check "  two reports" [ "$(grep -c '^||||' "$harness_tmp/replayed")" -eq 2 ]
    n=$(report_count)
    check "the window goes on ($n particles)" [ "$n" -gt 1 ]
    xdotool key Escape
    wait_exit
    check "Escape ends it with 0" [ "$rc" -eq 0 ]
    check "nothing on stderr" [ ! -s "$harness_tmp/err" ]
    { cat fluid2d-session.rp; printf 'hit escape\nframes 1\n'; } >"$harness_tmp/play.rp"
    start_fluid --panel --play "$harness_tmp/play.rp"
    wait_exit
    check "--play of it prints the same bytes" cmp "$harness_tmp/out" "$harness_tmp/replayed"
    ;;

savefull)
    # The file's name typed into the panel's field (the keys are the
    # field's: no view changes, nothing pours), Enter saves: /dev/full is
    # there, so the panel asks first; the second Save (Ctrl+S) fails, said in the
    # panel and on stderr with the file and the reason, and the session
    # goes on, recorded and replayable.
    start_xvfb
    start_fluid --panel --record "$harness_tmp/rec.rp"
    sleep 0.5
    "$XPROBE" save "$win" "$harness_tmp/frame" || fail "cannot read the frame back"
    at=$(python3 "$here/toolrow.py" field "$harness_tmp/frame") || fail "no Save field: $at"
    xdotool mousemove --window "$win" $at click 1
    sleep 0.2
    xdotool key End
    for _ in $(seq 20); do xdotool key BackSpace; done
    xdotool type --delay 30 "/dev/full"
    xdotool key Return
    sleep 1
    xdotool key ctrl+s
    sleep 0.5
    check "the failure is said on stderr with the file and the reason" \
        grep -q '^fluid2d: cannot write the session /dev/full: No space left on device (the session goes on)$' "$harness_tmp/err"
    p=$("$XPROBE" find "$win" 255 115 102) || p=""
    check "and in the panel, in the failure's red ($p)" [ -n "$p" ]
    xdotool mousemove --window "$win" 300 400
    n=$(report_count)
    check "the window goes on, nothing poured by the typing ($n particles)" [ "$n" -eq 1 ]
    xdotool key Escape
    wait_exit
    check "Escape ends it with 0" [ "$rc" -eq 0 ]
    rec=$harness_tmp/rec.rp
    check "the typed v changed no view" bash -c "! grep -q '^view ' '$rec'"
    replays_as_recorded
    ;;

source)
    # The source tool: pressed at a place, dragged to the right and up, the
    # source and its velocity drawn while dragged, made when let go as an
    # emit line (sourcedrag pixels a pixel per step, 3 a frame); its
    # particles in the reports; erase stops it; the recording replays to
    # the window's bytes.
    start_xvfb
    start_fluid --panel --record "$harness_tmp/rec.rp"
    sleep 0.5
    choose_tool 5 Source
    xdotool mousemove --window "$win" 200 100 mousedown 1
    sleep 0.2
    for x in 210 220 230 240; do
        xdotool mousemove --window "$win" "$x" $((100 - (x - 200) / 2))
        sleep 0.05
    done
    sleep 0.3
    p=$("$XPROBE" stats "$win" 0 0 0 190 75 245 110)
    check "the source and its velocity are drawn while dragged ($(field lit "$p") pixels lit)" [ "$(field lit "$p")" -gt 30 ]
    xdotool mouseup 1
    sleep 0.5
    line=$(grep '^emit ' "$harness_tmp/rec.rp" || true)
    check "the recording has the source ($line)" [ "$line" = "emit 0x1.9p+7 0x1.9p+6 0x1p+2 -0x1p+1 3" ]
    n=$(report_count)
    check "its particles are made ($n)" [ "$n" -gt 30 ]
    # The report widens the panel: its buttons are looked for again.
    sleep 0.3
    choose_tool 4 Erase
    xdotool mousemove --window "$win" 202 101 mousedown 1
    sleep 0.2
    xdotool mouseup 1
    sleep 0.3
    n1=$(report_count)
    sleep 0.3
    n2=$(report_count)
    check "erase stops it ($n1, then $n2 particles)" [ "$n2" -eq "$n1" ]
    "$XPROBE" close "$win"
    wait_exit
    check "the close button ends the session with 0" [ "$rc" -eq 0 ]
    check "nothing on stderr" [ ! -s "$harness_tmp/err" ]
    rec=$harness_tmp/rec.rp
    check "the recording has the stop" grep -q '^stop emit 0x1.94p+7 0x1.94p+6$' "$rec"
    replays_as_recorded
    ;;

*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
echo "PASS: $scenario"

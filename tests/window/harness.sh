# Shared by the end-to-end tests and the screenshot script: a private X
# server, the program in it, and ways to read what it prints and shows.
# Source it; set FLUID and XPROBE first.

harness_tmp=$(mktemp -d "${TMPDIR:-/tmp}/fluid-e2e.XXXXXX")
xvfb_pid=""
fluid_pid=""
decoy_pid=""

harness_cleanup() {
    for p in $decoy_pid $fluid_pid $xvfb_pid; do
        kill "$p" 2>/dev/null || true
    done
    for p in $decoy_pid $fluid_pid $xvfb_pid; do
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$harness_tmp"
}
trap harness_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$harness_tmp/err" ]; then
        echo "--- program stderr:" >&2
        cat "$harness_tmp/err" >&2
    fi
    if [ -n "$xvfb_pid" ]; then
        kill -0 "$xvfb_pid" 2>/dev/null || echo "--- Xvfb ($xvfb_pid) is no longer running" >&2
        if [ -s "$harness_tmp/xvfb.log" ]; then
            echo "--- Xvfb log:" >&2
            cat "$harness_tmp/xvfb.log" >&2
        fi
    fi
    exit 1
}

check() {  # check DESCRIPTION CONDITION...: ok or fail by the condition
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else fail "$what"; fi
}

# Moves the focus to a window of another client and back to $win, as a user
# switching to another program and returning does. Without a window manager
# the focus goes wherever we put it.
focus_away_and_back() {  # focus_away_and_back SECONDS_AWAY
    "$XPROBE" decoy >"$harness_tmp/decoy" &
    decoy_pid=$!
    local n=0
    until [ -s "$harness_tmp/decoy" ]; do
        n=$((n + 1))
        [ $n -le 200 ] || fail "the decoy window did not open"
        sleep 0.05
    done
    xdotool windowfocus --sync "$(cat "$harness_tmp/decoy")"
    sleep "$1"
    xdotool windowfocus --sync "$win"
}

# Waits up to 30 s for the program to end; its exit status in rc.
wait_exit() {
    timeout 30 tail --pid="$fluid_pid" -f /dev/null || fail "the program did not end"
    rc=0
    wait "$fluid_pid" || rc=$?
    fluid_pid=""
}

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/setup.sh installs it)"
    done
}

# Starts Xvfb on the first free display; the server picks it and tells us, so
# tests running side by side never collide. Key auto-repeat is pushed out of
# reach so that a held key is one press. Returns non-zero, with the reason in
# setup_failure, when the server does not come up.
try_start_xvfb() {
    local fdfile="$harness_tmp/display"
    : >"$fdfile"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -ardelay 1000000 -arinterval 1000000 -nolisten tcp \
        3>"$fdfile" >"$harness_tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local n=0
    until [ -s "$fdfile" ] && grep -q '^[0-9]' "$fdfile"; do
        n=$((n + 1))
        if [ $n -gt 200 ]; then setup_failure="Xvfb did not start: $(cat "$harness_tmp/xvfb.log")"; return 1; fi
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then setup_failure="Xvfb exited: $(cat "$harness_tmp/xvfb.log")"; return 1; fi
        sleep 0.05
    done
    export DISPLAY=":$(head -n1 "$fdfile" | tr -dc 0-9)"
    unset XAUTHORITY
    n=0
    until xdotool getdisplaygeometry >/dev/null 2>&1; do
        n=$((n + 1))
        if [ $n -gt 100 ]; then setup_failure="Xvfb on $DISPLAY takes no connections"; return 1; fi
        sleep 0.05
    done
}

stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    fi
}

# A server that fails to come up is the machine's trouble, not the
# program's: it is started afresh, three times at most, and each retry is
# said on stderr.
start_xvfb() {
    need Xvfb xdotool
    local attempt
    for attempt in 1 2 3; do
        setup_failure=""
        try_start_xvfb && return 0
        echo "harness: attempt $attempt: $setup_failure" >&2
        stop_xvfb
    done
    fail "$setup_failure"
}

# Starts the program (with the arguments given, if any) and waits for its
# window; sets fluid_pid and win. A
# program that could not open its window on a server that has just come up
# ("fluid2d: ..." on stderr, exit at start-up) gets a fresh server, once.
start_fluid() {
    local attempt
    for attempt in 1 2; do
        "$FLUID" "$@" >"$harness_tmp/out" 2>"$harness_tmp/err" </dev/null &
        fluid_pid=$!
        win=""
        local n=0
        while [ -z "$win" ]; do
            n=$((n + 1))
            [ $n -le 200 ] || fail "no window appeared"
            if ! kill -0 "$fluid_pid" 2>/dev/null; then
                wait "$fluid_pid" 2>/dev/null || true
                fluid_pid=""
                if [ "$attempt" -eq 1 ] && grep -q '^fluid2d: ' "$harness_tmp/err"; then
                    echo "harness: the program could not open its window ($(cat "$harness_tmp/err")); new server" >&2
                    stop_xvfb
                    start_xvfb
                    continue 2
                fi
                fail "the program exited at start-up"
            fi
            win=$(xdotool search --onlyvisible --pid "$fluid_pid" 2>/dev/null | head -n1 || true)
            [ -n "$win" ] || sleep 0.05
        done
        xdotool windowfocus --sync "$win"
        return 0
    done
}

reports() { grep -c '^||||' "$harness_tmp/out" || true; }

# Presses the space bar and waits for the report it prints; echoes the
# particle count that report gives.
report_count() {
    local before n=0
    before=$(reports)
    xdotool key space
    while [ "$(reports)" -le "$before" ] || [ "$(grep -c $'\r$' "$harness_tmp/out")" -lt $(((before + 1) * 6)) ]; do
        n=$((n + 1))
        [ $n -le 200 ] || fail "no report after the space bar"
        sleep 0.02
    done
    grep -a ' particles = ' "$harness_tmp/out" | tail -n1 | sed -E 's/^-?[0-9]+ misses for ([0-9]+) particles.*/\1/'
}

# key=value summary of the window's pixels; $1 $2 $3: a point and a radius.
pixels() { "$XPROBE" stats "$win" "${1:-0}" "${2:-0}" "${3:-0}"; }

# One field of a pixels summary: field lit "$summary".
field() { echo "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"; }

now() { date +%s.%N; }

#!/usr/bin/env bash
# scripts/cross.sh web --serve PORT refuses a port that cannot be, before it
# builds or fetches anything. Usage: serveport.sh SOURCE_DIR
set -uo pipefail
for port in 0 65536 99999 8x -1 123456; do
    start=$SECONDS
    out=$(bash "$1/scripts/cross.sh" web --serve "$port" 2>&1)
    rc=$?
    want="scripts/cross.sh web: --serve wants a port from 1 to 65535, not '$port'"
    if [ $rc -ne 2 ] || [ "$out" != "$want" ] || [ $((SECONDS - start)) -gt 5 ]; then
        echo "FAIL: --serve '$port': status $rc: $out" >&2
        exit 1
    fi
    echo "ok: --serve '$port' refused at once"
done

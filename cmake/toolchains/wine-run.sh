#!/bin/sh
# Runs a Windows program under wine: the Windows build's emulator
# (CMAKE_CROSSCOMPILING_EMULATOR), through which CTest starts its tests.
# Wine's prefixes are made on first use under FLUID_WINEPREFIX (default:
# ~/.cache/fluid-wine), and nothing else of the machine's wine setup is used.
# Wine's desktop process stays with the server, bound to the display it first
# met (or to none): programs started without a display share one prefix, and
# those with one another, whose server is restarted when the display changes
# (each window test has an X server of its own, one test at a time).
# Usage: wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -e
base=${FLUID_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/fluid-wine}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
if [ -n "${DISPLAY:-}" ]; then
  WINEPREFIX=$base/display
else
  WINEPREFIX=$base/headless
fi
export WINEPREFIX
mkdir -p "$base"
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    env -u DISPLAY "$wine" wineboot --init >/dev/null 2>&1 || true
    # The registry reaches the disk when the server stops.
    "$wineserver" -w
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "wine-run: wine could not make a prefix in $WINEPREFIX" >&2
      exit 1
    fi
  fi
  if [ -n "${DISPLAY:-}" ]; then
    seen=$WINEPREFIX/.display-of-server
    if [ "$(cat "$seen" 2>/dev/null)" != "$DISPLAY" ]; then
      "$wineserver" -k 2>/dev/null || true
      "$wineserver" -w
      echo "$DISPLAY" >"$seen"
    fi
  fi
) 9>"$base/lock"
exec "$wine" "$@"

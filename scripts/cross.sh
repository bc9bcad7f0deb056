#!/usr/bin/env bash
# Builds for another platform and runs its tests there (under an emulator or
# a compatibility layer on this machine).
# Usage: scripts/cross.sh TARGET     TARGET: one of the scripts in scripts/cross/
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-}
if [ -z "$target" ] || [ ! -f "$here/scripts/cross/$target.sh" ]; then
  echo "usage: scripts/cross.sh TARGET" >&2
  echo "targets: $(cd "$here/scripts/cross" 2>/dev/null && ls *.sh 2>/dev/null | sed 's/\.sh$//' | tr '\n' ' ')" >&2
  exit 2
fi
exec bash "$here/scripts/cross/$target.sh" "${@:2}"

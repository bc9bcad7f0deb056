#!/usr/bin/env bash
# Fails unless each Windows program imports only the system's own DLLs.
# Usage: imports.sh OBJDUMP PROGRAM.exe...
set -euo pipefail
objdump=$1
shift
system='kernel32|user32|gdi32|shell32|opengl32|winmm|msvcrt|advapi32'
status=0
for exe in "$@"; do
  dlls=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
  foreign=$(echo "$dlls" | tr ' ' '\n' | grep -Ev "^($system)\.dll$|^$" || true)
  if [ -z "$foreign" ]; then
    echo "ok: $(basename "$exe") imports only system DLLs: $dlls"
  else
    echo "FAIL: $(basename "$exe") imports $(echo $foreign)"
    status=1
  fi
done
exit $status

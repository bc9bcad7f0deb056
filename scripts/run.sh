#!/usr/bin/env bash
# Sets up everything (Debian packages, build) and runs the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh" "$here/build"
if [ -x "$here/build/fluid" ]; then
  exec "$here/build/fluid"
fi
# Until the window program is built, show the fluid's numbers instead.
exec "$here/build/fluid-replay" "$here/testdata/golden/drop.rp"

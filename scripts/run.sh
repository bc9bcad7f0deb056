#!/usr/bin/env bash
# Installs what building and running needs (Debian packages), builds the two
# programs alone (no tests, no benchmark), and opens the window.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh" --run "$here/build"
exec "$here/build/fluid2d"

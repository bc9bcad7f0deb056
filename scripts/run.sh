#!/usr/bin/env bash
# Sets up everything (Debian packages, build) and runs the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh" "$here/build"
exec "$here/build/fluid"

#!/usr/bin/env bash
# Runs the scripts that tests/replay/genscript.sh makes from seeds FIRST to
# LAST through this machine's fluid2d-replay and through another build of it
# (on an emulator, say), and fails unless both give the same bytes on
# standard output and the same exit status. Scripts and outputs are kept in
# WORKDIR; the runs go two or more at once, one per core.
# Usage: tests/replay/samebytes.sh WORKDIR FIRST LAST REFERENCE COMMAND...
#   REFERENCE: this machine's fluid2d-replay; COMMAND...: the other one, e.g.
#   qemu-aarch64 build-aarch64-linux/fluid2d-replay
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$1 first=$2 last=$3 reference=$4
shift 4
mkdir -p "$work"

one() {
  local seed=$1 base=$work/gen$1
  shift
  bash "$here/tests/replay/genscript.sh" "$seed" >"$base.rp"
  local refstatus=0 status=0
  "$reference" "$base.rp" >"$base.ref" 2>"$base.ref.err" || refstatus=$?
  "$@" "$base.rp" >"$base.out" 2>"$base.err" || status=$?
  if [ "$refstatus" -ne 0 ] || [ "$status" -ne 0 ]; then
    echo "FAIL seed $seed: exit status $refstatus here, $status there"
    cat "$base.ref.err" "$base.err"
    return 1
  fi
  if ! cmp -s "$base.ref" "$base.out"; then
    echo "FAIL seed $seed: outputs differ ($base.ref, $base.out): $(cmp "$base.ref" "$base.out" | head -n1)"
    return 1
  fi
  echo "same $base.rp: $(wc -c <"$base.out") bytes, $(grep -c '^block\|^point' "$base.rp") blocks and points, sha256 $(sha256sum <"$base.out" | cut -c1-16)"
}
export -f one
export here work reference

seq "$first" "$last" | xargs -P "$(nproc)" -I{} bash -c 'one "$@"' _ {} "$@"

#!/usr/bin/env bash
# Compares the simulation of an earlier commit (A) with the working tree (B)
# in one process, stepping the two by turns from the same settled pool
# (bench/ab/main.cpp): the steadiest comparison on a shared machine, good to
# a per cent or two where separate runs differ by half again.
# Usage: scripts/abtimes.sh REV [PARTICLES [STEPS [THREADS]]]   (default: 20000 300 1)
# With ABVISCOSITY="SIGMA BETA", B steps the pool with that viscosity: the
# viscosity's cost, against REV (HEAD for the working tree without it).
# The pools are fluid2d-bench's (run scripts/bench.sh once to make them).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:?usage: scripts/abtimes.sh REV [PARTICLES [STEPS]]}
count=${2:-20000}
steps=${3:-300}
threads=${4:-1}
pool=$here/build-bench/pool$count.bin
[ -f "$pool" ] || { echo "no pool of $count: run scripts/bench.sh first" >&2; exit 1; }

work=$(mktemp -d)
trap 'git -C "$here" worktree remove --force "$work/A" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
git -C "$here" worktree add --detach "$work/A" "$rev" >/dev/null 2>&1

# The Release build's flags (CMakeLists.txt); the simulation's own on top.
flags=(-std=c++17 -O3 -DNDEBUG -ffp-contract=off -fno-fast-math)
simflags=(-fno-tree-slp-vectorize)
pids=()
for v in A B; do
  src=$here
  [ $v = A ] && src=$work/A
  mkdir -p "$work/obj$v"
  while IFS= read -r f; do
    obj=${f#"$src"/src/}
    g++ "${flags[@]}" "${simflags[@]}" -Dfluid=fluid$v -I"$src/src" -c "$f" -o "$work/obj$v/${obj//\//_}.o" &
    pids+=($!)
  done < <(find "$src/src/sim" -name '*.cpp' | sort)
  # The pool, where it lives beside the simulation (src/exec) rather than in
  # it, with the build's flags alone.
  if [ -d "$src/src/exec" ]; then
    while IFS= read -r f; do
      obj=${f#"$src"/src/}
      g++ "${flags[@]}" -Dfluid=fluid$v -I"$src/src" -c "$f" -o "$work/obj$v/${obj//\//_}.o" &
      pids+=($!)
    done < <(find "$src/src/exec" -name '*.cpp' | sort)
  fi
  viscous=()
  if [ $v = B ] && [ -n "${ABVISCOSITY:-}" ]; then
    read -r sigma beta <<<"$ABVISCOSITY"
    viscous=(-DFLUID_AB_SIGMA="${sigma}" -DFLUID_AB_BETA="${beta}")
  fi
  g++ "${flags[@]}" "${viscous[@]}" -Dfluid=fluid$v -I"$src/src" -c "$here/bench/ab/world.cpp" -o "$work/obj$v/world.o" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
g++ "${flags[@]}" ${ABVISCOSITY:+-DFLUID_AB_DIFFERENT} -pthread "$here/bench/ab/main.cpp" "$work"/objA/*.o "$work"/objB/*.o -o "$work/fluid2d-ab"
echo "A: $(git -C "$here" log --oneline -1 "$rev")"
echo "B: the working tree${ABVISCOSITY:+, viscosity $ABVISCOSITY}"
"$work/fluid2d-ab" "$pool" "$steps" "$threads"

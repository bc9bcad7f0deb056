#!/bin/sh
# Runs an AArch64 program under qemu-aarch64 on two of the processors this
# process may run on, chosen by its process number so that tests run side by
# side spread over all of them. qemu-user 7.2 lets a store pass a later load
# that native processors keep in order (docs/testing.md); on two processors
# the programs default to one thread, a margin against such differences, and
# the tests that ask for more (--threads 3) still get them.
set -eu
cpus=$(taskset -pc $$ | sed 's/.*: //')
# The allowed processors, one per line (ranges such as 0-14 spelled out).
list=$(echo "$cpus" | tr ',' '\n' | while IFS=- read -r a b; do seq "$a" "${b:-$a}"; done)
count=$(echo "$list" | wc -l)
if [ "$count" -gt 2 ]; then
  first=$(echo "$list" | sed -n "$(($$ % count + 1))p")
  second=$(echo "$list" | sed -n "$((($$ + 1) % count + 1))p")
  exec taskset -c "$first,$second" qemu-aarch64 "$@"
fi
exec qemu-aarch64 "$@"

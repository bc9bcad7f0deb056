#!/usr/bin/env bash
# Writes a random replay script to standard output: blocks and single
# particles anywhere in and around the box, the pointer anywhere, keys and
# buttons held and released, reports and dumps, a few hundred frames at most.
# The same SEED gives the same script (with the same bash).
# Usage: genscript.sh SEED
set -euo pipefail
RANDOM=$1

between() { echo $((RANDOM % ($2 - $1 + 1) + $1)); }  # between LO HI: a whole number in [LO, HI]
# A coordinate with a fraction, sometimes outside the box.
coord() { printf '%d.%d' "$(between "$1" "$2")" "$(between 0 99)"; }

echo "# generated from seed $1"
frames=0
while [ $frames -lt 150 ]; do
  case $(between 0 15) in
  0 | 1) echo "block $(coord 20 800) $(coord 20 600) $(between 1 30) $(between 1 15) $(between 3 9).$(between 0 9)" ;;
  2) echo "point $(coord -20 1040) $(coord -20 780)" ;;
  3) echo "point $(coord 0 1023) $(coord 0 767) -$(between 0 9).$(between 0 9)" ;;
  4 | 5) echo "pointer $(between -100 1120) $(between -100 860)" ;;
  6) echo "hold $(printf '%s\n' a left right | sed -n "$(between 1 3)p")" ;;
  7) echo "release $(printf '%s\n' a left right | sed -n "$(between 1 3)p")" ;;
  8) echo "hit space" ;;
  9) echo "dump" ;;
  *)
    n=$(between 1 20)
    frames=$((frames + n))
    echo "frames $n"
    ;;
  esac
done
echo "hit space"
echo "frames 1"
echo "dump"

#!/usr/bin/env bash
# Installs the Debian packages given that are not installed yet, with apt-get
# (through sudo when not root), and says which. Another installation under
# way (an unattended upgrade, another of these scripts) is waited for, up to
# ten minutes, rather than taken for a failure.
# Usage: scripts/debian-packages.sh LABEL PACKAGE...
#   LABEL: who asks, for the messages ("setup", "aarch64-linux", ...)
set -euo pipefail
label=${1:?usage: debian-packages.sh LABEL PACKAGE...}
shift

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "$label: all Debian packages present"
  exit 0
fi
echo "$label: installing Debian packages: ${missing[*]}"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)

# dpkg's lock is waited for by apt-get itself (DPkg::Lock::Timeout); the
# package lists' lock is not, so a refused update is tried again.
waited=0
until "${apt[@]}" update -qq; do
  if [ $waited -ge 600 ]; then
    echo "$label: apt-get update failed for ten minutes" >&2
    exit 1
  fi
  echo "$label: apt-get update failed (another installation under way?); trying again in 10 s" >&2
  sleep 10
  waited=$((waited + 10))
done
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

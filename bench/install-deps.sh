#!/usr/bin/env bash
# Installs what the benchmark needs from Debian 12's packages, beside what the build needs:
# the peer, the X server, a session bus, Xlib for the map waiter and valgrind for callgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
APT=($SUDO apt-get -o DPkg::Lock::Timeout=600)
packages=(kshutdown xvfb xauth dbus libx11-dev python3 valgrind)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  "${APT[@]}" update
  DEBIAN_FRONTEND=noninteractive "${APT[@]}" install -y --no-install-recommends "${missing[@]}"
fi

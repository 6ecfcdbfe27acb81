#!/usr/bin/env bash
# Installs what Veltrane needs from Debian 12's packages.
#   scripts/install-deps.sh        what building and running need
#   scripts/install-deps.sh test   and what the test suites need
#   scripts/install-deps.sh bench  and what the benchmark needs (bench/)
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
APT=($SUDO apt-get -o DPkg::Lock::Timeout=600)

# qt6-wayland: Qt's platform for Wayland desktops. libxkbcommon-dev: Qt's CMake files look
# for it at every configure and warn where it is missing.
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libsystemd-dev fonts-wine fonts-liberation2
          qt6-wayland libxkbcommon-dev)
if [ "${1:-}" = "test" ]; then
  packages+=(libgtest-dev libgmock-dev python3 python3-dbusmock dbus dbus-daemon dbus-bin xvfb xauth openbox
             trayer xdotool x11-utils imagemagick clang-format dpkg-dev file clang libclang-rt-14-dev)
  # The accessibility tree read as a screen reader does; a headless Wayland compositor.
  packages+=(at-spi2-core python3-pyatspi weston)
  # A real notification daemon for the notices' end-to-end run.
  packages+=(dunst)
  # A wlroots compositor (headless) for the bring-to-front run; its other client is weston's.
  packages+=(sway)
  # The Debian package built as a distribution builds it, and the tools that judge it.
  packages+=(build-essential debhelper devscripts lintian appstream desktop-file-utils)
  # The Windows cross build (MinGW-w64, GoogleTest's sources) and its suites under Wine.
  packages+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 googletest
             wine wine64 locales wixl msitools)
  # The administrators' playbook, run through its chroot connection; apt's module needs python3-apt.
  packages+=(ansible python3-apt)
fi
if [ "${1:-}" = "bench" ]; then
  # The peer, the X server, a session bus, Xlib for the map waiter, valgrind for callgrind.
  packages+=(kshutdown xvfb xauth dbus libx11-dev python3 valgrind)
  # A tray host for the runs in the tray; the Windows build and its floor, run under Wine.
  packages+=(trayer g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
             googletest wine wine64)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  "${APT[@]}" update
  DEBIAN_FRONTEND=noninteractive "${APT[@]}" install -y --no-install-recommends "${missing[@]}"
fi

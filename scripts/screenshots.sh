#!/usr/bin/env bash
# Takes the README's screenshots on a private X display (Xvfb, openbox): the idle window with a
# planned program 1, and the same program counting down (dry run, nothing is switched off);
# then the same two of veltrane.exe under Wine, in a throwaway prefix, with the window frame
# that Wine draws itself (as Windows would).
#
#   bash scripts/screenshots.sh [--windows] [BUILD_DIR]
#       BUILD_DIR: default build/linux-test, made when missing; the Windows build is
#       build/windows. --windows takes the Windows screenshots only.
#
# Writes docs/screenshot-idle.png, docs/screenshot-countdown.png,
# docs/screenshot-windows-idle.png, docs/screenshot-windows-countdown.png and
# docs/screenshot-windows-144dpi.png (the idle window at 144 dpi).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
# shellcheck source=../tests/e2e/x_session.sh
source "$ROOT/tests/e2e/x_session.sh"
x_session_own_bus "$ROOT/scripts/screenshots.sh" "$@"
WINDOWS_ONLY=0
if [ "${1:-}" = --windows ]; then
  WINDOWS_ONLY=1
  shift
fi
BUILD=${1:-build/linux-test}

if [ ! -f "$BUILD/CMakeCache.txt" ]; then cmake --preset linux-test; fi
if [ "$WINDOWS_ONLY" = 1 ]; then
  cmake --build "$BUILD" --target veltrane_settings_writer -- -j2
else
  cmake --build "$BUILD" --target veltrane veltrane_settings_writer -- -j2
fi
if [ ! -f build/windows/CMakeCache.txt ]; then cmake --preset windows; fi
cmake --build build/windows --target veltrane -- -j2

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-shots.XXXXXX")
APP_PIDS=()
cleanup() {
  local pid
  for pid in "${APP_PIDS[@]}"; do stop_process "$pid"; done
  x_session_stop
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

APP="$WORK/app"
export XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$APP" "$XDG_CONFIG_HOME/veltrane"
if [ "$WINDOWS_ONLY" = 0 ]; then cp "$BUILD/src/app/veltrane" "$APP/veltrane"; fi
cp packaging/VELTRANE.HLP "$APP/VELTRANE.HLP"
"$BUILD/tests/e2e/veltrane_settings_writer" "$XDG_CONFIG_HOME/veltrane/VRN20.VRN" \
  --program 1 --days mon,tue,wed,thu,fri --time 22:30 --delay 300 --action poweroff \
  --active --front

x_session_start

# Starts the program (PROGRAM: ./veltrane, or wine ./veltrane.exe), waits for its window with a
# caption that matches; sets WINDOW.
PROGRAM=(./veltrane)
start_and_wait() {
  local pattern=$1
  shift
  (cd "$APP" && exec env VELTRANE_DRY_RUN=1 "${PROGRAM[@]}" "$@") >"$WORK/run.log" 2>&1 &
  PID=$!
  APP_PIDS+=("$PID")
  wait_until 60 "the window with the caption /$pattern/" has_window_with_caption "$PID" "$pattern"
  WINDOW=$(window_with_caption "$PID" "$pattern")
  # One more tick, so that everything the tick shows is painted.
  sleep 1.5
}

# The window with its frame, so that the caption shows.
shoot() {
  import -frame -window "$WINDOW" "$1"
  echo "wrote $1 ($(identify -format '%wx%h' "$1"))"
}

if [ "$WINDOWS_ONLY" = 0 ]; then
  start_and_wait '^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), '
  shoot docs/screenshot-idle.png
  stop_process "$PID"

  start_and_wait '^Shutdown in progress' 1
  shoot docs/screenshot-countdown.png
  stop_process "$PID"
fi

# The same under Wine: a throwaway prefix and home, nothing downloaded, Wine's own frame.
export WINEPREFIX="$WORK/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
WINE_HOME="$WORK/home"
mkdir -p "$WINE_HOME"
export HOME="$WINE_HOME"
# shellcheck source=wine_prefix.sh
source scripts/wine_prefix.sh
wine_prefix_new
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
cp build/windows/bin/veltrane.exe "$APP/veltrane.exe"
"$BUILD/tests/e2e/veltrane_settings_writer" "$APP/VRN20.VRN" \
  --program 1 --days mon,tue,wed,thu,fri --time 22:30 --delay 300 --action poweroff \
  --active --front
PROGRAM=(wine ./veltrane.exe)

# The X window holds the frame Wine draws.
shoot_windows() {
  import -window "$WINDOW" "$1"
  echo "wrote $1 ($(identify -format '%wx%h' "$1"))"
}

start_and_wait '^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), '
shoot_windows docs/screenshot-windows-idle.png
stop_process "$PID"

start_and_wait '^Shutdown in progress' 1
shoot_windows docs/screenshot-windows-countdown.png
stop_process "$PID"

# At 144 dpi the window and its fonts are half as large again.
wine_prefix_set_dpi 144
wine_prefix_restart
start_and_wait '^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), '
shoot_windows docs/screenshot-windows-144dpi.png
stop_process "$PID"

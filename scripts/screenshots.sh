#!/usr/bin/env bash
# Takes the README's screenshots on a private X display (Xvfb, openbox): the idle window with a
# planned program 1, and the same program counting down (dry run, nothing is switched off).
#
#   bash scripts/screenshots.sh [BUILD_DIR]     (default build/linux-test, made when missing)
#
# Writes docs/screenshot-idle.png and docs/screenshot-countdown.png.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build/linux-test}
# shellcheck source=../tests/e2e/x_session.sh
source "$ROOT/tests/e2e/x_session.sh"
x_session_own_bus "$ROOT/scripts/screenshots.sh" "$@"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then cmake --preset linux-test; fi
cmake --build "$BUILD" --target veltrane veltrane_settings_writer -- -j2

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-shots.XXXXXX")
APP_PIDS=()
cleanup() {
  local pid
  for pid in "${APP_PIDS[@]}"; do stop_process "$pid"; done
  x_session_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

APP="$WORK/app"
export XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$APP" "$XDG_CONFIG_HOME/veltrane"
cp "$BUILD/src/app/veltrane" "$APP/veltrane"
cp packaging/VELTRANE.HLP "$APP/VELTRANE.HLP"
"$BUILD/tests/e2e/veltrane_settings_writer" "$XDG_CONFIG_HOME/veltrane/VRN20.VRN" \
  --program 1 --days mon,tue,wed,thu,fri --time 22:30 --delay 300 --action poweroff \
  --active --front

x_session_start

# Starts the program, waits for its window and for a caption that matches; sets WINDOW.
start_and_wait() {
  local pattern=$1
  shift
  (cd "$APP" && exec env VELTRANE_DRY_RUN=1 ./veltrane "$@") >"$WORK/run.log" 2>&1 &
  PID=$!
  APP_PIDS+=("$PID")
  wait_until 30 "the window" has_visible_window "$PID"
  WINDOW=$(visible_window_of "$PID")
  wait_until 10 "the caption /$pattern/" caption_matches "$WINDOW" "$pattern"
  # One more tick, so that everything the tick shows is painted.
  sleep 1.5
}

# The window with its frame, so that the caption shows.
shoot() {
  import -frame -window "$WINDOW" "$1"
  echo "wrote $1 ($(identify -format '%wx%h' "$1"))"
}

start_and_wait '^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), '
shoot docs/screenshot-idle.png
stop_process "$PID"

start_and_wait '^Shutdown in progress' 1
shoot docs/screenshot-countdown.png
stop_process "$PID"

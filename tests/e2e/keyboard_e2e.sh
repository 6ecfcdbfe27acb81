#!/usr/bin/env bash
# The real program planned with the keyboard alone: key events from xdotool through a private
# X server (Xvfb, openbox), what they did read over AT-SPI (keyboard_table.py), in dry-run
# mode: no key may run the exit request.
#
#   keyboard_e2e.sh VELTRANE SETTINGS_WRITER
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 VELTRANE SETTINGS_WRITER" >&2
  exit 2
fi
VELTRANE=$1
SETTINGS_WRITER=$2
HERE=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=x_session.sh
source "$HERE/x_session.sh"
# shellcheck source=e2e_checks.sh
source "$HERE/e2e_checks.sh"
x_session_own_bus "$0" "$@"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-keys.XXXXXX")
APP_PID=""
cleanup() {
  [ -z "$APP_PID" ] || stop_process "$APP_PID"
  x_session_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$WORK/config"
SETTINGS="$XDG_CONFIG_HOME/veltrane/VRN20.VRN"
mkdir -p "$XDG_CONFIG_HOME/veltrane"
x_session_start
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
  >"$WORK/a11y-bus.out"

"$SETTINGS_WRITER" "$SETTINGS" --program 1 --program 2 --days tue

VELTRANE_DRY_RUN=1 "$VELTRANE" >"$WORK/run.out" 2>"$WORK/run.err" &
APP_PID=$!
if /usr/bin/python3 "$HERE/keyboard_table.py" "$APP_PID"; then
  pass "the keyboard table"
else
  fail "the keyboard table"
fi
if grep -q 'dry run' "$WORK/run.err" "$WORK/run.out"; then
  fail "a key ran the exit request"
fi

if ((FAILURES > 0)); then
  echo "--- stderr of the run:" >&2
  cat "$WORK/run.err" >&2 || true
  exit 1
fi
echo "all keyboard checks passed"

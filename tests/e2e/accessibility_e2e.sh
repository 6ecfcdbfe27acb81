#!/usr/bin/env bash
# The real program read by a screen reader's means: AT-SPI on the session bus of the run
# (its bus launcher started by D-Bus activation), the tree walked by accessibility_tree.py,
# on a private X display, in dry-run mode. Idle with program 1 and the Info dialog, then
# during the countdown of program 3, whose locked controls must read insensitive.
#
#   accessibility_e2e.sh VELTRANE SETTINGS_WRITER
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

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-a11y.XXXXXX")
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
# Qt talks to the accessibility bus only when asked to (a desktop asks through its settings),
# and only once the bus runs: a desktop session starts it first, so does this run.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
  >"$WORK/a11y-bus.out"

program() {
  echo --program "$1" --days mon,wed,fri --time 22:30 --delay "$2" --action reboot --forced \
    --active --user alice --password s3cret
}
# shellcheck disable=SC2046
"$SETTINGS_WRITER" "$SETTINGS" $(program 1 0) $(program 3 600)

run_phase() {
  local phase=$1 program=$2
  shift 2
  VELTRANE_DRY_RUN=1 "$VELTRANE" "$@" >"$WORK/$phase.out" 2>"$WORK/$phase.err" &
  APP_PID=$!
  if /usr/bin/python3 "$HERE/accessibility_tree.py" "$APP_PID" "$phase" "$program"; then
    pass "the accessibility tree ($phase)"
  else
    fail "the accessibility tree ($phase)"
  fi
  stop_process "$APP_PID"
  APP_PID=""
}

echo "== idle, program 1, and the Info dialog"
run_phase idle 1
echo "== countdown of program 3"
run_phase countdown 3 3
if grep -q 'dry run' "$WORK/countdown.err"; then
  fail "the countdown requested an action before its 600 s"
fi

if ((FAILURES > 0)); then
  for log in idle countdown; do
    echo "--- stderr of $log:" >&2
    cat "$WORK/$log.err" >&2 || true
  done
  exit 1
fi
echo "all accessibility checks passed"

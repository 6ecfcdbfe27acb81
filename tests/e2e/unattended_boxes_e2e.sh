#!/usr/bin/env bash
# What the program says on its own never waits for a click: the real program on a private X
# display (openbox, trayer), under a session bus of its own with no notification service on it.
#
#   unattended_boxes_e2e.sh VELTRANE SETTINGS_WRITER
#
# 1. An administrator's plan that others may write: the start-up box comes up and stays
#    unanswered, and the user's own program due now counts down and asks (dry run) all the same.
# 2. A refusal with no notification service: the system bus is one that is not there, so the
#    power off is refused; the refusal is on standard error and in a box in front of the
#    window, the window shows the clock again and the run goes on.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 VELTRANE SETTINGS_WRITER" >&2
  exit 2
fi
VELTRANE=$1
SETTINGS_WRITER=$2

# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
# shellcheck source=e2e_checks.sh
source "$(dirname "$0")/e2e_checks.sh"
x_session_own_bus "$0" "$@"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-boxes.XXXXXX")
APP_PIDS=()
cleanup() {
  local pid
  for pid in "${APP_PIDS[@]}"; do stop_process "$pid"; done
  x_session_stop
  if [ "${KEEP_E2E_FOLDER:-0}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

x_session_start
# No notification service may answer on this run's session bus.
if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
  grep -q 'boolean true'; then
  echo "a notification service runs on the run's own bus" >&2
  exit 1
fi
# The administrator's plans of this run only.
export XDG_CONFIG_DIRS="$WORK/xdg"
mkdir -p "$XDG_CONFIG_DIRS/veltrane"

TODAY=$(date +%a | tr 'A-Z' 'a-z')
# The minute to plan for "now", with time enough for the start before the minute turns.
now_minute() {
  while (($(date +%-S) > 40)); do sleep 1; done
  date +%H:%M
}

TITLE='^Veltrane 2\.0\.2$'
# The program's boxes are titled with the application's title; its main window shows the clock.
box_of() { xdotool search --onlyvisible --pid "$1" --name "$TITLE" 2>/dev/null | head -n 1; }
has_box() { [ -n "$(box_of "$1")" ]; }

# start CASE ENV...: the program from a config folder of the case's own; sets STARTED_PID.
start() {
  local name=$1
  shift
  env XDG_CONFIG_HOME="$WORK/$name/config" "$@" "$VELTRANE" >"$WORK/$name.out" \
    2>"$WORK/$name.err" &
  STARTED_PID=$!
  APP_PIDS+=("$STARTED_PID")
}

echo "== a start-up box left unanswered holds no program"
mkdir -p "$WORK/startup/config/veltrane"
"$SETTINGS_WRITER" "$XDG_CONFIG_DIRS/veltrane/VRN20.VRN"
chmod 0666 "$XDG_CONFIG_DIRS/veltrane/VRN20.VRN"
"$SETTINGS_WRITER" "$WORK/startup/config/veltrane/VRN20.VRN" --program 1 --days "$TODAY" \
  --time "$(now_minute)" --delay 4 --action poweroff --active
start startup VELTRANE_DRY_RUN=1
P=$STARTED_PID
if wait_until 20 "the start-up box" has_box "$P"; then
  pass "the start-up box is up"
  import -window root "$WORK/startup-box.png"
else
  fail "no start-up box"
fi
check "the notice is on standard error" "not on standard error: $(cat "$WORK/startup.err")" \
  grep -q '^veltrane: .*machine plan' "$WORK/startup.err"
counting_down() { xdotool search --onlyvisible --pid "$1" --name '^Shutdown in progress' | grep -q .; }
check "the countdown runs" "no countdown" wait_until 10 "the countdown" counting_down "$P"
check "the box is still open and unanswered" "the box went" has_box "$P"
import -window root "$WORK/startup-countdown.png"
if wait_for_end "$P" 20; then
  check "the run ended by itself after the action" "ended with $ENDED_STATUS" \
    [ "$ENDED_STATUS" = 0 ]
else
  fail "the program due now did not run while the box was open"
fi
check "the power off was asked (dry run)" "not asked: $(cat "$WORK/startup.err")" \
  grep -qx 'veltrane: dry run: power off (not forced)' "$WORK/startup.err"

echo "== a refusal is told without a notification service"
rm -f "$XDG_CONFIG_DIRS/veltrane/VRN20.VRN"
mkdir -p "$WORK/refusal/config/veltrane"
"$SETTINGS_WRITER" "$WORK/refusal/config/veltrane/VRN20.VRN" --program 1 --days "$TODAY" \
  --time "$(now_minute)" --delay 1 --action poweroff --active
# Not a dry run: the request goes to a system bus that is not there, and is refused.
start refusal DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-system-bus"
P=$STARTED_PID
if wait_until 30 "the refusal on standard error" \
  grep -q '^veltrane: The system refused to turn the power off' "$WORK/refusal.err"; then
  pass "told on standard error: $(grep -m1 'refused' "$WORK/refusal.err")"
else
  fail "no refusal on standard error: $(cat "$WORK/refusal.err")"
fi
check "the refusal's box is up" "no box for the refusal" wait_until 10 "the box" has_box "$P"
import -window root "$WORK/refusal-box.png"
# The main window is the one that shows the clock again.
idle_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    if caption_of "$w" | grep -Eq "$IDLE_PATTERN"; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
check "the window shows the clock again" "no clock in the window" \
  wait_until 10 "the clock" idle_window "$P"
W=$(idle_window "$P" || echo 0)
before=$(caption_of "$W")
check "the clock ticks with the box open" "the caption stood at $before" \
  wait_until 5 "the next second" caption_differs "$W" "$before"
check "the run goes on" "the run ended" kill -0 "$P"
check "the box is still open" "the box went" has_box "$P"
stop_process "$P"

if [ -n "${E2E_SHOTS:-}" ]; then cp "$WORK"/*.png "$E2E_SHOTS"/; fi
if ((FAILURES > 0)); then
  for log in "$WORK"/*.err; do
    echo "--- $log:" >&2
    cat "$log" >&2 || true
  done
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all unattended box checks passed"

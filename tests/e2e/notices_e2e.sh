#!/usr/bin/env bash
# A real notification daemon (dunst) on a private X display and the run's own session bus, the
# exit request in dry-run mode. A countdown's notice is shown while it runs and gone once it
# ends, whichever way it ends: Abort in the window, Abort in the notice (dunst's menu of
# actions, answered by a stand-in for dmenu), a termination signal. A dunst that restarts
# during a countdown gets the notice again. A session bus whose daemon is stopped holds nothing
# up: a program run from the command line acts on time. A second start with a
# program number, while one instance runs, sends no notice at all. No notice is left after any
# of these runs; the one notice meant to stay is that of a save that failed at the end (the
# settings file made read-only), which the user reads after Veltrane has gone.
#
#   notices_e2e.sh VELTRANE SETTINGS_WRITER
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

for tool in dunst dunstctl; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-notices.XXXXXX")
APP_PIDS=()
cleanup() {
  local pid
  for pid in "${APP_PIDS[@]}"; do stop_process "$pid"; done
  x_session_stop
  if [ "${KEEP_E2E_FOLDER:-0}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$WORK/config"
SETTINGS="$XDG_CONFIG_HOME/veltrane/VRN20.VRN"
mkdir -p "$XDG_CONFIG_HOME/veltrane"
x_session_start

# dunst offers a notice's actions through dmenu; the stand-in keeps the menu it was given and
# picks the Abort line, as a user would.
cat >"$WORK/pick_abort" <<EOF
#!/bin/sh
cat >"$WORK/menu"
grep -m 1 '^#Abort ' "$WORK/menu"
EOF
chmod +x "$WORK/pick_abort"
cat >"$WORK/dunstrc" <<EOF
[global]
    dmenu = $WORK/pick_abort
EOF
# Asked without starting the service: D-Bus would start a dunst of its own, without a display.
dunst_ready() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetNameOwner string:org.freedesktop.Notifications
}
start_dunst() {
  dunst -config "$WORK/dunstrc" >>"$WORK/dunst.log" 2>&1 &
  DUNST_PID=$!
  X_SESSION_PIDS+=("$DUNST_PID")
  wait_until 20 "dunst on the session bus" dunst_ready
}
dunst_gone() { ! dunst_ready; }
# Ends dunst and starts another, as a desktop does when its notification service restarts; the
# new one knows nothing of the notices the old one showed.
restart_dunst() {
  stop_process "$DUNST_PID"
  wait_until 10 "the old dunst to leave the bus" dunst_gone || return 1
  start_dunst
}
start_dunst

# Notices on the screen or waiting for room: what a user still has to deal with.
open_notices() { echo $(($(dunstctl count displayed) + $(dunstctl count waiting))); }
notices_are() { [ "$(open_notices)" = "$1" ]; }
# Every notice dunst was given: open ones and those in its history.
all_notices() { echo $(($(open_notices) + $(dunstctl count history))); }

# Program 1: a countdown of an hour before a reboot, so it never runs out during a case.
"$SETTINGS_WRITER" "$SETTINGS" --program 1 --delay 3600 --action reboot

start_program() {
  local log=$1
  shift
  VELTRANE_DRY_RUN=1 "$VELTRANE" "$@" >"$WORK/$log.out" 2>"$WORK/$log.err" &
  STARTED_PID=$!
  APP_PIDS+=("$STARTED_PID")
}

# countdown_case NAME HOW: starts a countdown of program 1, sees its one notice, ends the run
# as HOW says ("window", "notice" or "signal"; "restart": dunst restarts, the notice comes back
# to it, then Abort in the window) and sees the notice go with it.
countdown_case() {
  local name=$1 how=$2 pid window
  echo "== $name"
  start_program "$name" 1
  pid=$STARTED_PID
  if ! wait_until 30 "the countdown window" has_window_with_caption "$pid" "$COUNTDOWN_PATTERN"; then
    fail "$name: no countdown window"
    stop_process "$pid"
    return
  fi
  window=$(window_with_caption "$pid" "$COUNTDOWN_PATTERN")
  if wait_until 10 "the countdown's notice" notices_are 1; then
    pass "$name: the countdown's notice is shown"
  else
    fail "$name: $(open_notices) notices open during the countdown, not 1"
  fi
  if [ "$how" = restart ]; then
    if ! restart_dunst; then
      fail "$name: dunst did not start again"
    elif wait_until 10 "the notice to come back" notices_are 1; then
      pass "$name: the restarted dunst shows the countdown's notice"
    else
      fail "$name: $(open_notices) notices open after dunst restarted, not 1"
    fi
  fi
  case $how in
    window | restart) xdotool mousemove --window "$window" 296 352 click 1 ;;  # Abort: 81 x 33 at 256, 336
    notice) dunstctl context ;;
    signal) kill -TERM "$pid" ;;
  esac
  if wait_for_end "$pid" 20; then
    check "$name: the run ended cleanly" "$name: it ended with status $ENDED_STATUS" \
      [ "$ENDED_STATUS" = 0 ]
  else
    fail "$name: the run goes on 20 s after the end was asked for"
    stop_process "$pid"
  fi
  if grep -q 'dry run' "$WORK/$name.err"; then fail "$name: an action was requested"; fi
  check "$name: no notice is left" "$name: $(open_notices) notices left open" \
    wait_until 10 "the notice to go" notices_are 0
}

countdown_case abort-in-window window
countdown_case abort-in-notice notice
grep -q '^#Abort ' "$WORK/menu" 2>/dev/null ||
  fail "abort-in-notice: dunst's menu held no Abort: $(cat "$WORK/menu" 2>/dev/null)"
countdown_case termination-signal signal
countdown_case dunst-restarted restart

echo "== second start with a program number"
start_program idle
FIRST=$STARTED_PID
if wait_until 30 "the first instance's clock" has_window_with_caption "$FIRST" "$IDLE_PATTERN"; then
  sent_before=$(all_notices)
  start_program second 1
  SECOND=$STARTED_PID
  if wait_for_end "$SECOND" 30; then
    check "the second start ended by itself" "the second start ended with status $ENDED_STATUS" \
      [ "$ENDED_STATUS" = 0 ]
  else
    fail "the second start still runs after 30 s"
    stop_process "$SECOND"
  fi
  # A notice would have reached dunst before the second start ended; give a late one a moment.
  sleep 1
  check "the second start left no notice open" "$(open_notices) notices open after the second start" \
    notices_are 0
  check "the second start sent no notice" \
    "the second start sent $(($(all_notices) - sent_before)) notices" \
    [ "$(all_notices)" = "$sent_before" ]
  check "the first instance goes on idle" "the first instance ended or counts down" \
    has_window_with_caption "$FIRST" "$IDLE_PATTERN"
else
  fail "the first instance shows no clock"
fi
stop_process "$FIRST"
check "no notice is left after the runs" "$(open_notices) notices left open" notices_are 0

echo "== a save that fails at the end"
chmod 0444 "$SETTINGS"
start_program read-only
if wait_until 30 "the clock" has_window_with_caption "$STARTED_PID" "$IDLE_PATTERN"; then
  kill -TERM "$STARTED_PID"
  if wait_for_end "$STARTED_PID" 20; then
    check "read-only: the run ended with status 1" "read-only: status $ENDED_STATUS" \
      [ "$ENDED_STATUS" = 1 ]
  else
    fail "read-only: the run goes on 20 s after SIGTERM"
    stop_process "$STARTED_PID"
  fi
  check "read-only: told on standard error" "read-only: stderr: $(cat "$WORK/read-only.err")" \
    grep -q "^veltrane: The settings could not be saved in $SETTINGS: " "$WORK/read-only.err"
  if wait_until 10 "the failed save's notice" notices_are 1; then
    pass "read-only: its notice stays after the run"
    dunstctl close
    told_in_history() { dunstctl history | grep -q "could not be saved"; }
    check "read-only: the notice says the save failed" \
      "read-only: dunst's history: $(dunstctl history)" told_in_history
  else
    fail "read-only: $(open_notices) notices open after the run, not 1"
  fi
else
  fail "read-only: no clock"
  stop_process "$STARTED_PID"
fi
chmod 0600 "$SETTINGS"

echo "== a frozen session bus"
# A bus daemon of its own, stopped: it takes the connection and never answers it, and the bus
# library would wait 90 s for the greeting.
cat >"$WORK/frozen-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$WORK/frozen-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow own="*"/></policy>
</busconfig>
EOF
dbus-daemon --nofork --nosyslog --config-file="$WORK/frozen-bus.conf" >/dev/null 2>&1 &
FROZEN_BUS=$!
X_SESSION_PIDS+=("$FROZEN_BUS")
if wait_until 10 "the second bus's socket" test -S "$WORK/frozen-bus"; then
  kill -STOP "$FROZEN_BUS"
  mkdir -p "$WORK/frozen-config/veltrane"
  "$SETTINGS_WRITER" "$WORK/frozen-config/veltrane/VRN20.VRN" --program 1 --delay 0 --action reboot
  XDG_CONFIG_HOME="$WORK/frozen-config" DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/frozen-bus" \
    start_program frozen-bus 1
  # A hang check against the library's 90 s, not a speed target.
  if wait_for_end "$STARTED_PID" 20; then
    check "a frozen session bus: the program ran at once" \
      "a frozen session bus: status $ENDED_STATUS, $(cat "$WORK/frozen-bus.err")" \
      grep -q 'dry run: reboot' "$WORK/frozen-bus.err"
    check "a frozen session bus: it says it goes on without the bus" \
      "a frozen session bus: not said: $(cat "$WORK/frozen-bus.err")" \
      grep -q 'session bus did not answer within 5 s' "$WORK/frozen-bus.err"
  else
    fail "a frozen session bus: the program had not run after 20 s"
    stop_process "$STARTED_PID"
  fi
  kill -CONT "$FROZEN_BUS"
else
  fail "the second bus did not start"
fi

if ((FAILURES > 0)); then
  echo "--- dunst:" >&2
  cat "$WORK/dunst.log" >&2 || true
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all notice checks passed"

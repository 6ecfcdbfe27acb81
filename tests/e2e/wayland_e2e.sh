#!/usr/bin/env bash
# The real program on Wayland: Qt's wayland platform under a headless weston of its own, a
# session bus of its own, the settings in a folder of the run, the exit request in dry-run
# mode. What the window shows is read from the requests the program sends to the compositor
# (WAYLAND_DEBUG): its title is the clock, then the countdown.
#
#   wayland_e2e.sh VELTRANE SETTINGS_WRITER
#
# 1. An idle start; a second instance with a program number ends by itself, requests nothing
#    and leaves the settings alone; the first keeps its clock going, and SIGTERM makes it save.
# 2. A start with program 3 (3 s delay, Reboot, bring to front) counts down in the title,
#    requests the reboot and ends by itself.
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
command -v weston >/dev/null || { echo "missing tool: weston" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-wayland.XXXXXX")
PIDS=()
cleanup() {
  local i
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do stop_process "${PIDS[i]}"; done
  if [ "${KEEP_E2E_FOLDER:-0}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The one-instance lock of this run's own (it does not follow XDG_RUNTIME_DIR by itself).
export VELTRANE_LOCK_DIR="$XDG_RUNTIME_DIR"
export XDG_CONFIG_HOME="$WORK/config"
SETTINGS="$XDG_CONFIG_HOME/veltrane/VRN20.VRN"
mkdir -p "$XDG_CONFIG_HOME/veltrane"
unset DISPLAY SESSION_MANAGER

weston --backend=headless-backend.so --socket=veltrane-wayland --idle-time=0 \
  >"$WORK/weston.log" 2>&1 &
PIDS+=($!)
wait_until 20 "weston's socket" test -S "$XDG_RUNTIME_DIR/veltrane-wayland"
export WAYLAND_DISPLAY=veltrane-wayland QT_QPA_PLATFORM=wayland
# A build with the leak checker would otherwise fail every run at exit.
export LSAN_OPTIONS="suppressions=$HERE/wayland_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Mesa's driver, loaded for the frame, is known by its allocations only on a full unwind.
export ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

start_program() {
  local log=$1
  shift
  env VELTRANE_DRY_RUN=1 WAYLAND_DEBUG=client "$VELTRANE" "$@" >"$log.out" 2>"$log.err" &
  STARTED_PID=$!
  PIDS+=("$STARTED_PID")
}
# The titles a program has given its top-level window so far, the last one last.
titles_of() { sed -n 's/.*xdg_toplevel@[0-9]*\.set_title("\(.*\)")$/\1/p' "$1.err"; }
last_title() { titles_of "$1" | tail -n 1; }
title_matches() { [[ $(last_title "$1") =~ $2 ]]; }
title_differs() { [ "$(last_title "$1")" != "$2" ]; }

"$SETTINGS_WRITER" "$SETTINGS" --program 3 --delay 3 --action reboot --front

echo "== second instance"
start_program "$WORK/first"
FIRST=$STARTED_PID
if wait_until 30 "the clock in the first instance's title" title_matches "$WORK/first" "$IDLE_PATTERN"; then
  pass "first instance idle on Wayland, title \"$(last_title "$WORK/first")\""
else
  fail "the first instance shows no clock: \"$(last_title "$WORK/first")\""
fi
BEFORE=$(file_state "$SETTINGS")
start_program "$WORK/second" 3
SECOND=$STARTED_PID
if wait_for_end "$SECOND" 30; then
  check "second instance ended by itself" "second instance ended with status $ENDED_STATUS" \
    [ "$ENDED_STATUS" = 0 ]
else
  fail "second instance still runs after 30 s"
fi
check "second instance requested no action" "second instance requested: $(grep 'dry run' "$WORK/second.err")" \
  bash -c "! grep -q 'dry run' '$WORK/second.err'"
AFTER=$(file_state "$SETTINGS")
check "second instance left the settings file alone" "settings changed: $BEFORE -> $AFTER" \
  [ "$BEFORE" = "$AFTER" ]
FIRST_TITLE=$(last_title "$WORK/first")
if kill -0 "$FIRST" 2>/dev/null &&
  wait_until 5 "the first instance's clock to move" title_differs "$WORK/first" "$FIRST_TITLE"; then
  pass "first instance keeps running, title \"$(last_title "$WORK/first")\""
else
  fail "first instance stopped or its clock stands still"
fi
kill -TERM "$FIRST"
if wait_for_end "$FIRST" 20; then
  check "SIGTERM ended the first instance" "status $ENDED_STATUS after SIGTERM" [ "$ENDED_STATUS" = 0 ]
else
  fail "first instance still runs 20 s after SIGTERM"
fi
check_saved "$SETTINGS" "$AFTER" SIGTERM

echo "== countdown of program 3"
start_program "$WORK/countdown" 3
RUN=$STARTED_PID
if wait_until 30 "the countdown title" title_matches "$WORK/countdown" "$COUNTDOWN_PATTERN"; then
  pass "countdown title \"$(titles_of "$WORK/countdown" | grep -m1 'Shutdown in progress')\""
else
  fail "no countdown title: \"$(last_title "$WORK/countdown")\""
fi
if wait_for_end "$RUN" 30; then
  check "the countdown run ended by itself" "status $ENDED_STATUS" [ "$ENDED_STATUS" = 0 ]
else
  fail "the countdown run still runs after 30 s"
fi
check "requested: reboot (not forced)" "no reboot request on stderr" \
  grep -qx 'veltrane: dry run: reboot (not forced)' "$WORK/countdown.err"
check "settings file is 1281 bytes after the action" "settings file is $(stat -c %s "$SETTINGS") bytes" \
  [ "$(stat -c %s "$SETTINGS")" = 1281 ]
# Bringing the window to the front (program 3 asks for it): on Wayland that takes the
# compositor's xdg_activation_v1; a report of what was offered and asked, not a verdict.
if grep -q '\.global([0-9]*, "xdg_activation_v1"' "$WORK/countdown.err"; then
  echo "the compositor offers xdg_activation_v1; asked for:" \
    "$(grep -oE 'xdg_activation[a-z_0-9]*@[0-9]+\.[a-z_]+' "$WORK/countdown.err" |
      sed 's/@[0-9]*//' | sort -u | tr '\n' ' ')"
else
  echo "the compositor offers no xdg_activation_v1: bringing to front is left to it"
fi

if ((FAILURES > 0)); then
  for log in first second countdown; do
    echo "--- stderr of $log (without the protocol):" >&2
    grep -v '^\[' "$WORK/$log.err" >&2 || true
  done
  exit 1
fi
echo "all Wayland checks passed"

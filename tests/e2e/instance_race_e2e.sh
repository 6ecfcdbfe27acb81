#!/usr/bin/env bash
# Two starts of one user a moment apart, each with program 3 on its command line (a reboot
# after 1 s, in dry-run mode): exactly one of them counts down and asks for the reboot, the
# other ends as a second instance, and neither calls the settings file unreadable. The table:
# delays of 0 to 5 ms between the starts, both with the same runtime folder, and one with
# XDG_RUNTIME_DIR and one without (the lock must not depend on it).
#
#   instance_race_e2e.sh VELTRANE SETTINGS_WRITER
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 VELTRANE SETTINGS_WRITER" >&2
  exit 2
fi
VELTRANE_BUILT=$1
SETTINGS_WRITER=$2

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-race.XXXXXX")
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

APP="$WORK/app"
mkdir -p "$APP" "$WORK/config/veltrane"
mkdir -m 700 "$WORK/runtime" "$WORK/lock" "$WORK/home"
cp "$VELTRANE_BUILT" "$APP/veltrane"
"$SETTINGS_WRITER" "$WORK/config/veltrane/VRN20.VRN" --program 3 --delay 1 --action reboot

# No display and no bus of the machine's: nothing here may reach another run.
export QT_QPA_PLATFORM=offscreen VELTRANE_DRY_RUN=1 XDG_CONFIG_HOME="$WORK/config"
export HOME="$WORK/home"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/veltrane-race-bus
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/veltrane-race-bus
# The lock of this run's own: the runs of others on this machine (as the same user) never
# meet it. The runtime folder and the settings folder are changed below and must not move it.
export VELTRANE_LOCK_DIR="$WORK/lock"

# start LOG RUNTIME: one start from the program's folder; RUNTIME "" for none.
start() {
  local log=$1 runtime=$2
  if [ -n "$runtime" ]; then
    (cd "$APP" && exec env XDG_RUNTIME_DIR="$runtime" timeout 60 ./veltrane 3) \
      >"$log.out" 2>"$log.err" &
  else
    (cd "$APP" && exec env -u XDG_RUNTIME_DIR timeout 60 ./veltrane 3) \
      >"$log.out" 2>"$log.err" &
  fi
  PIDS+=($!)
}

failures=0
for mode in same split; do
  for delay in 0 1 2 3 4 5; do
    trial="$WORK/$mode-$delay"
    PIDS=()
    second_runtime="$WORK/runtime"
    [ "$mode" = split ] && second_runtime=""
    start "$trial-a" "$WORK/runtime"
    ((delay == 0)) || sleep "0.00$delay"
    start "$trial-b" "$second_runtime"
    for pid in "${PIDS[@]}"; do wait "$pid" || true; done
    PIDS=()

    fired=0
    for log in "$trial-a" "$trial-b"; do
      grep -q 'dry run: reboot' "$log.err" && fired=$((fired + 1))
    done
    what="$mode runtime folder, ${delay} ms apart"
    if [ "$fired" = 1 ]; then
      echo "ok: $what: exactly one start asked for the reboot"
    else
      echo "FAIL: $what: $fired starts asked for the reboot"
      failures=$((failures + 1))
    fi
    if grep -q 'cannot be read' "$trial-a.err" "$trial-b.err"; then
      echo "FAIL: $what: a start called the settings file unreadable:"
      grep -h 'cannot be read' "$trial-a.err" "$trial-b.err"
      failures=$((failures + 1))
    fi
  done
done

if ((failures > 0)); then
  echo "$failures failures"
  exit 1
fi

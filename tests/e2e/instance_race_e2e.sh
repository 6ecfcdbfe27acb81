#!/usr/bin/env bash
# Two starts of one user a moment apart, each with program 3 on its command line (a reboot
# after 1 s, in dry-run mode): exactly one of them counts down and asks for the reboot, the
# other ends as a second instance, and neither calls the settings file unreadable. The table:
# delays of 0 to 5 ms between the starts, both with the same runtime folder, and one with
# XDG_RUNTIME_DIR and one without (the lock must not depend on it).
#
# Then, as root in a private mount namespace (a tmpfs over /run, a folder of the test's own over
# root's home, the lock where it lives by default): the same race with the user's runtime folder
# /run/user/<uid> made between the two starts (a login after a start from cron) and removed
# between them (a logout). And the starts that find no safe place for the lock, or a
# VELTRANE_LOCK_DIR that is missing or others may write: each says why and ends with status 1,
# and none asks for the reboot.
#
#   instance_race_e2e.sh VELTRANE SETTINGS_WRITER
set -euo pipefail

# Inside the private mount namespace the script runs again with the folder of the run.
IN_PRIVATE_MOUNTS=""
if [ "${1:-}" = --in-private-mounts ]; then
  IN_PRIVATE_MOUNTS=$4
  set -- "$2" "$3"
fi
if [ $# -ne 2 ]; then
  echo "usage: $0 VELTRANE SETTINGS_WRITER" >&2
  exit 2
fi
VELTRANE_BUILT=$(realpath "$1")
SETTINGS_WRITER=$(realpath "$2")

PIDS=()
if [ -n "$IN_PRIVATE_MOUNTS" ]; then
  WORK=$IN_PRIVATE_MOUNTS
  cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  }
else
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-race.XXXXXX")
  cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$WORK"
  }
fi
trap cleanup EXIT

APP="$WORK/app"
if [ -z "$IN_PRIVATE_MOUNTS" ]; then
  mkdir -p "$APP" "$WORK/config/veltrane" "$WORK/home" "$WORK/tmp"
  mkdir -m 700 "$WORK/runtime" "$WORK/lock"
  cp "$VELTRANE_BUILT" "$APP/veltrane"
  "$SETTINGS_WRITER" "$WORK/config/veltrane/VRN20.VRN" --program 3 --delay 1 --action reboot
fi

# No display and no bus of the machine's, and no home or temp folder but the run's own:
# nothing here may reach another run.
export QT_QPA_PLATFORM=offscreen VELTRANE_DRY_RUN=1 XDG_CONFIG_HOME="$WORK/config"
export HOME="$WORK/home" TMPDIR="$WORK/tmp"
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

# judge TRIAL WHAT: exactly one of the trial's two starts asked for the reboot.
judge() {
  local trial=$1 what=$2 fired=0 log
  for log in "$trial-a" "$trial-b"; do
    grep -q 'dry run: reboot' "$log.err" && fired=$((fired + 1))
  done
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
}

# refused LOG WHAT WORDS: the start ended with status 1, said WORDS and asked for nothing.
refused() {
  local log=$1 what=$2 words=$3 status=0
  (cd "$APP" && exec timeout 60 ./veltrane 3) >"$log.out" 2>"$log.err" || status=$?
  if [ "$status" = 1 ] && grep -qF "$words" "$log.err" && grep -q 'does not start' "$log.err" &&
    ! grep -q 'dry run' "$log.err"; then
    echo "ok: $what: refused in words, status 1"
  else
    echo "FAIL: $what: status $status, said:"
    cat "$log.err"
    failures=$((failures + 1))
  fi
}

# The default place, in a private mount namespace: /run and root's home are the test's own.
across_the_runtime_folder() {
  local uid runtime order delay trial home
  uid=$(id -u)
  runtime="/run/user/$uid"
  home=$(getent passwd "$uid" | cut -d: -f6)
  if [ "$home" = / ] || [ ! -d "$home" ]; then
    echo "skipped: the runtime folder coming and going needs a home of root's own, not '$home'"
    return 0
  fi
  mount -t tmpfs -o mode=0755 veltrane-race-run /run
  mkdir -m 0755 /run/user
  mkdir -m 0700 "$WORK/root-home"
  mount --bind "$WORK/root-home" "$home"
  unset VELTRANE_LOCK_DIR
  for order in appearing vanishing; do
    for delay in 0 1 2 3 4 5; do
      trial="$WORK/$order-$delay"
      PIDS=()
      if [ "$order" = appearing ]; then
        rm -rf "$runtime"
        start "$trial-a" ""
        mkdir -m 0700 "$runtime"
        ((delay == 0)) || sleep "0.00$delay"
        start "$trial-b" "$runtime"
      else
        mkdir -p -m 0700 "$runtime"
        start "$trial-a" "$runtime"
        rm -rf "$runtime"
        ((delay == 0)) || sleep "0.00$delay"
        start "$trial-b" ""
      fi
      for pid in "${PIDS[@]}"; do wait "$pid" || true; done
      PIDS=()
      judge "$trial" "$runtime $order between two starts ${delay} ms apart"
    done
  done
  # (Qt makes the runtime folder again for a start that was given it; nothing of ours is there.)
  if [ -f "$WORK/root-home/.config/veltrane/veltrane-2.0.2.lock" ] &&
    [ -z "$(find /run/user -name '*.lock')" ]; then
    echo "ok: the lock lives in the home's .config/veltrane, nothing in /run/user"
  else
    echo "FAIL: the lock is not where it belongs:"
    find "$WORK/root-home" /run/user
    failures=$((failures + 1))
  fi
  mkdir -p -m 0700 "$runtime"
  chmod 0770 "$WORK/root-home"
  refused "$WORK/home-group" "a home the group may write, a runtime folder there" \
    "$home can be written by other users"
  chmod 0700 "$WORK/root-home"
}

if [ -n "$IN_PRIVATE_MOUNTS" ]; then
  across_the_runtime_folder
  ((failures == 0)) || exit 1
  exit 0
fi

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
    judge "$trial" "$mode runtime folder, ${delay} ms apart"
  done
done

mkdir -m 0777 "$WORK/open"
chmod 0777 "$WORK/open"
VELTRANE_LOCK_DIR="$WORK/missing" refused "$WORK/lock-missing" "VELTRANE_LOCK_DIR missing" \
  "$WORK/missing does not exist"
VELTRANE_LOCK_DIR="$WORK/open" refused "$WORK/lock-open" "VELTRANE_LOCK_DIR others may write" \
  "$WORK/open can be written by other users"

# shellcheck source=e2e_checks.sh
source "$(dirname "$0")/e2e_checks.sh"
skipped=""
refusal=$(private_mounts_refusal)
if [ -z "$refusal" ]; then
  unshare -m --propagation private \
    bash "$0" --in-private-mounts "$VELTRANE_BUILT" "$SETTINGS_WRITER" "$WORK" ||
    failures=$((failures + 1))
else
  skipped="the runtime folder coming and going and the default lock place: $refusal"
fi

if ((failures > 0)); then
  echo "$failures failures"
  exit 1
fi
# What ran passed; what could not run here is said, and the run counts as skipped.
if [ -n "$skipped" ]; then
  echo "skipped: $skipped"
  exit 77
fi

#!/usr/bin/env bash
# The real program where its settings cannot be saved: a full file system and a read-only one.
# Each run is told on standard error with the reason, ends with status 1, and the file there
# keeps the plan it held before. Ended by SIGTERM (the session's end) and by running a program
# at once (the save before an action, which still goes ahead).
#
# The file systems are mounted in a private mount namespace (unshare -m) over a temporary
# folder, so that nothing outside the test is touched; without the right to make one (not root)
# the test is skipped with status 77.
#
#   save_failure_e2e.sh VELTRANE SETTINGS_WRITER
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 VELTRANE SETTINGS_WRITER" >&2
  exit 2
fi
VELTRANE=$1
SETTINGS_WRITER=$2

if [ "${VELTRANE_SAVE_FAILURE_NAMESPACE:-}" != 1 ]; then
  # shellcheck source=e2e_checks.sh
  source "$(dirname "$0")/e2e_checks.sh"
  refusal=$(private_mounts_refusal)
  if [ -n "$refusal" ]; then
    echo "skipped: $refusal"
    exit 77
  fi
  exec env VELTRANE_SAVE_FAILURE_NAMESPACE=1 unshare -m --propagation private \
    bash "$0" "$@"
fi

# shellcheck source=e2e_checks.sh
source "$(dirname "$0")/e2e_checks.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-savefail.XXXXXX")
cleanup() {
  umount -R "$WORK/config" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/home" "$WORK/config"
mkdir -m 700 "$WORK/runtime"
CONFIG="$WORK/config"
SETTINGS="$CONFIG/veltrane/VRN20.VRN"

# Program 3 has no delay: "veltrane 3" runs it at once. No session bus: no notice leaves the
# test.
write_plan() {
  mkdir -p "$CONFIG/veltrane"
  chmod 700 "$CONFIG/veltrane"
  "$SETTINGS_WRITER" "$SETTINGS" --program 3 --delay 0 --action reboot
  cp "$SETTINGS" "$WORK/before"
}
run() {
  exec env -u DISPLAY -u WAYLAND_DISPLAY VELTRANE_DRY_RUN=1 QT_QPA_PLATFORM=offscreen \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-bus" XDG_RUNTIME_DIR="$WORK/runtime" \
    VELTRANE_LOCK_DIR="$WORK/runtime" HOME="$WORK/home" XDG_CONFIG_HOME="$CONFIG" \
    "$VELTRANE" "$@"
}
# A run ended by SIGTERM once its window is up.
run_until_terminated() {
  (run) >"$WORK/out" 2>"$WORK/err" &
  local pid=$!
  sleep 2
  kill -TERM "$pid"
  wait_for_end "$pid" 20 || kill -KILL "$pid"
  STATUS=$ENDED_STATUS
}
run_program_now() {
  (run 3) >"$WORK/out" 2>"$WORK/err" &
  local pid=$!
  wait_for_end "$pid" 20 || kill -KILL "$pid"
  STATUS=$ENDED_STATUS
}
verdict() {
  local name=$1 reason=$2 also=$3
  local told="veltrane: The settings could not be saved in $SETTINGS: $reason"
  if [ "$STATUS" = 1 ] && grep -qF "$told" "$WORK/err" && grep -qF "$also" "$WORK/err" &&
    cmp -s "$SETTINGS" "$WORK/before"; then
    pass "$name: status 1, told \"$(grep -F "$told" "$WORK/err")\", the old file whole"
  else
    fail "$name: status $STATUS, the file $(cmp -s "$SETTINGS" "$WORK/before" && echo whole ||
      echo changed), stderr: $(cat "$WORK/err")"
  fi
}

# A full file system: a small tmpfs, filled once the plan is on it.
fill_up() {
  mount -t tmpfs -o size=64k,mode=700 tmpfs "$CONFIG"
  write_plan
  dd if=/dev/zero of="$CONFIG/filler" bs=4k 2>/dev/null || true
}
fill_up
run_until_terminated
verdict "full file system, SIGTERM" "the disk is full" "lost as Veltrane ends"
run_program_now
verdict "full file system, a program run at once" "the disk is full" "dry run: reboot"
umount "$CONFIG"

# A read-only file system: the folder bound over itself and made read-only in the namespace.
write_plan
mount --bind "$CONFIG" "$CONFIG"
mount -o remount,bind,ro "$CONFIG"
run_until_terminated
verdict "read-only file system, SIGTERM" "the disk is read-only" "lost as Veltrane ends"
run_program_now
verdict "read-only file system, a program run at once" "the disk is read-only" "goes ahead"
umount "$CONFIG"

# The same runs where the save can succeed: nothing is told, status 0.
saved_quietly() { [ "$STATUS" = 0 ] && ! grep -q "could not be saved" "$WORK/err"; }
run_until_terminated
check "a save that succeeds: status 0, nothing told" \
  "status $STATUS, stderr: $(cat "$WORK/err")" saved_quietly

((FAILURES == 0)) || exit 1
echo "all save-failure checks passed"

#!/usr/bin/env bash
# Two starts of the real program within one minute, as a log off with an automatic logon makes
# them: program 2 logs off now (dry run). The first start asks for the log off and ends; the
# second, in the same minute, leaves it alone; a third start with "2" on its command line asks
# again, since that is the user's own wish. The memory is a file of its own beside the
# settings (on Linux the user's alone), and the settings file is left as it was.
#
#   run_once_per_minute_e2e.sh VELTRANE SETTINGS_WRITER
#
# With veltrane.exe it runs under Wine, inside the caller's prefix (WINEPREFIX and the rest
# exported, wineserver kept up), as a portable copy with its settings beside it.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 VELTRANE SETTINGS_WRITER" >&2
  exit 2
fi
VELTRANE=$1
SETTINGS_WRITER=$2

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-minute.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -m 700 "$WORK/lock" "$WORK/runtime"
if [[ $VELTRANE == *.exe ]]; then
  : "${WINEPREFIX:?run inside a Wine prefix}"
  mkdir "$WORK/app"
  cp "$VELTRANE" "$WORK/app/veltrane.exe"
  RUN=(wine "$WORK/app/veltrane.exe")
  FOLDER="$WORK/app"
  ASKED='dry run: ExitWindowsEx\(EWX_LOGOFF'
else
  RUN=("$VELTRANE")
  mkdir -p -m 700 "$WORK/config/veltrane"
  FOLDER="$WORK/config/veltrane"
  ASKED='dry run: log off'
fi
SETTINGS="$FOLDER/VRN20.VRN"
MEMORY="$FOLDER/LASTRUN.VRN"

# No display and no bus of the machine's, and a lock of this run's own.
export QT_QPA_PLATFORM=offscreen VELTRANE_DRY_RUN=1 XDG_CONFIG_HOME="$WORK/config"
export XDG_RUNTIME_DIR="$WORK/runtime" VELTRANE_LOCK_DIR="$WORK/lock"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/veltrane-minute-bus
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/veltrane-minute-bus

FAILURES=0
pass() { echo "ok: $1"; }
fail() {
  echo "FAIL: $1"
  FAILURES=$((FAILURES + 1))
}

# The three starts take up to 25 s: all of them must fall into one minute.
second=$((10#$(date +%S)))
if ((second > 30)); then sleep $((61 - second)); fi
minute=$(date +%H:%M)
day=$(date +%a | tr '[:upper:]' '[:lower:]')
"$SETTINGS_WRITER" "$SETTINGS" --program 2 --days "$day" --time "$minute" --delay 0 --action logoff \
  --active
before=$(sha256sum <"$SETTINGS")

# start NAME SECONDS [ARGS...]: one start, ended after SECONDS if it has not ended by itself.
start() {
  local name=$1 seconds=$2
  shift 2
  local status=0
  local began=$SECONDS
  timeout "$seconds" "${RUN[@]}" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" || status=$?
  echo "$name: $((SECONDS - began)) s, status $status" >&2
  echo "$status" >"$WORK/$name.status"
}

start first 20
start second 8
start by-hand 20 2
after_minute=$(date +%H:%M)
if [ "$after_minute" != "$minute" ]; then
  echo "the starts ran from $minute to $after_minute, not within one minute" >&2
  exit 1
fi

if grep -qE "$ASKED" "$WORK/first.err" && [ "$(cat "$WORK/first.status")" = 0 ]; then
  pass "the first start asked for the log off and ended"
else
  fail "the first start: status $(cat "$WORK/first.status"), stderr: $(cat "$WORK/first.err")"
fi
if ! grep -q 'dry run' "$WORK/second.err" && [ "$(cat "$WORK/second.status")" = 124 ]; then
  pass "the second start in that minute ran without asking for anything"
else
  fail "the second start: status $(cat "$WORK/second.status"), stderr: $(cat "$WORK/second.err")"
fi
if grep -qE "$ASKED" "$WORK/by-hand.err"; then
  pass "\"veltrane 2\" in that minute asked for the log off"
else
  fail "\"veltrane 2\": status $(cat "$WORK/by-hand.status"), stderr: $(cat "$WORK/by-hand.err")"
fi
# Windows keeps the file the user's through the folder's access list, not through mode bits.
expected="600 12"
format='%a %s'
if [[ $VELTRANE == *.exe ]]; then
  expected=12
  format='%s'
fi
found=$(stat -c "$format" "$MEMORY" 2>/dev/null || echo missing)
if [ "$found" = "$expected" ]; then
  pass "the memory beside the settings: $(basename "$MEMORY") ($found)"
else
  fail "the memory beside the settings: $found, not $expected"
fi
if [ "$(sha256sum <"$SETTINGS")" = "$before" ] && [ "$(stat -c %s "$SETTINGS")" = 1281 ]; then
  pass "the settings file is as it was, 1281 bytes"
else
  fail "the settings file changed: $(stat -c %s "$SETTINGS") bytes"
fi

((FAILURES == 0)) || exit 1
echo "all run-once-per-minute checks passed"

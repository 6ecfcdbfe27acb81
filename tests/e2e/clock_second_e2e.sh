#!/usr/bin/env bash
# The title clock against the wall clock: the real program on a private X display (Xvfb,
# openbox), its caption's changes read with `xprop -spy` and stamped with the wall clock as
# they arrive. Each new caption must name the second it arrives in, and the changes must come
# early in their second: the median within 250 ms of the second's start. (The tick itself is
# aimed at the second within a few milliseconds, which the virtual clock's tests hold to 50 ms;
# here the display server and a loaded machine stand between, hence the wider bound.) A clock
# whose ticks were a fixed second apart from the start, as before, showed each second 0.4 to
# 0.9 s late.
#
#   clock_second_e2e.sh VELTRANE SETTINGS_WRITER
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

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-second.XXXXXX")
APP_PID=""
SPY_PID=""
cleanup() {
  [ -z "$SPY_PID" ] || kill "$SPY_PID" 2>/dev/null || true
  [ -z "$APP_PID" ] || stop_process "$APP_PID"
  x_session_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$WORK/config" TZ=UTC
mkdir -p "$XDG_CONFIG_HOME/veltrane"
"$SETTINGS_WRITER" "$XDG_CONFIG_HOME/veltrane/VRN20.VRN"
x_session_start

VELTRANE_DRY_RUN=1 "$VELTRANE" >"$WORK/run.out" 2>"$WORK/run.err" &
APP_PID=$!
wait_until 30 "the clock in the caption" window_with_caption "$APP_PID" "$IDLE_PATTERN"
WINDOW=$(window_with_caption "$APP_PID" "$IDLE_PATTERN")

# Each caption as it comes, with the wall clock's time of its arrival.
xprop -spy -id "$WINDOW" WM_NAME 2>/dev/null | while IFS= read -r line; do
  printf '%s %s\n' "$(date +%s.%N)" "$line"
done >"$WORK/spy.log" &
SPY_PID=$!
sleep 8
kill "$SPY_PID" 2>/dev/null || true
pkill -P "$SPY_PID" 2>/dev/null || true
SPY_PID=""

# Lines: STAMP WM_NAME(STRING) = "Fri, 12:34:56". The first is the caption already shown.
verdict=$(awk '
  match($0, /[0-9][0-9]:[0-9][0-9]:[0-9][0-9]"$/) {
    n++
    if (n == 1) next
    stamp = $1
    shown = substr($0, RSTART, 8)
    whole = int(stamp)
    frac = stamp - whole
    second = whole % 86400
    arrived = sprintf("%02d:%02d:%02d", int(second / 3600), int(second % 3600 / 60), second % 60)
    if (arrived != shown) wrong = wrong " " shown "@" arrived
    fracs[++count] = frac
  }
  END {
    if (count < 5) { print "too few changes: " count; exit }
    # A sort of the few fractions, for the median.
    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++)
      if (fracs[j] < fracs[i]) { t = fracs[i]; fracs[i] = fracs[j]; fracs[j] = t }
    median = fracs[int((count + 1) / 2)]
    printf "%d changes, median %.3f s into the second, latest %.3f s", count, median, fracs[count]
    if (wrong != "") printf "; captions not of the second they came in:%s", wrong
    if (median > 0.25 || wrong != "") printf " BAD"
  }' "$WORK/spy.log")

if [[ $verdict == *BAD* || $verdict == too* ]]; then
  fail "the caption against the wall clock: $verdict"
  sed 's/^/  /' "$WORK/spy.log" >&2
else
  pass "the caption changes on the second: $verdict"
fi

if ((FAILURES > 0)); then
  exit 1
fi
echo "all clock checks passed"

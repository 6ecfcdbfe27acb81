#!/usr/bin/env bash
# A desktop without a tray, and a tray that goes away: openbox on a private display, with
# trayer stopped before the start or while the window sits in its tray, the exit request in
# dry-run mode.
#  - No tray: Minimize (and "Start minimized") leave the window minimised with its entry, and
#    its title shows the clock second by second; the window manager brings it back.
#  - A tray that ends while the window is in it: the window comes back by itself within a
#    minute (the hidden clock wakes once a minute), its clock going on.
#
#   no_tray_e2e.sh VELTRANE SETTINGS_WRITER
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

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-notray.XXXXXX")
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

# The program's main window, mapped or not: the one whose caption is the clock or, before
# its first shown tick, the application's title.
main_window_of() {
  local w
  for w in $(xdotool search --pid "$1" 2>/dev/null); do
    if caption_matches "$w" "$IDLE_PATTERN|^Veltrane 2\.0\.2$"; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
map_state_of() { [ -n "$1" ] && xwininfo -id "$1" 2>/dev/null | sed -n "s/^ *Map State: //p"; }
main_window_viewable() {
  local w
  w=$(main_window_of "$1") || return 1
  [ "$(map_state_of "$w")" = IsViewable ]
}
# Minimised by the window manager: unmapped, its WM_STATE Iconic (an entry a taskbar shows).
main_window_iconic() {
  local w
  w=$(main_window_of "$1") || return 1
  xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'
}
main_window_withdrawn() {
  local w
  w=$(main_window_of "$1") || return 1
  [ "$(map_state_of "$w")" != IsViewable ] && ! main_window_iconic "$1"
}
has_docked_icon() { [ -n "$(docked_tray_icons)" ]; }
# The caption shows the clock and changes within the next two seconds.
clock_goes_on() {
  local w first
  w=$(main_window_of "$1") || return 1
  first=$(caption_of "$w")
  [[ $first =~ $IDLE_PATTERN ]] || return 1
  wait_until 3 "the caption to change from \"$first\"" caption_differs "$w" "$first"
}

start_program() {
  VELTRANE_DRY_RUN=1 "$VELTRANE" >"$WORK/$1.out" 2>"$WORK/$1.err" &
  PID=$!
  APP_PIDS+=("$PID")
}
end_program() {
  kill -TERM "$PID"
  wait_for_end "$PID" 20 || fail "$1: still runs 20 s after SIGTERM"
}
# Once the clock shows (the window has had its first activation), as a person would.
click_minimize() {
  local w
  w=$(main_window_of "$PID") || return 1
  wait_until 10 "the clock in the caption" caption_matches "$w" "$IDLE_PATTERN" || return 1
  # Minimize: 81 x 33 at 16, 336 in the client area.
  xdotool mousemove --window "$w" 56 352 click 1
}

echo "== no tray: Minimize"
x_session_stop_tray
"$SETTINGS_WRITER" "$SETTINGS"
start_program minimize
if wait_until 30 "the window" main_window_viewable "$PID"; then
  click_minimize
  check "no tray: Minimize minimises the window with its entry" \
    "no tray: the window is not minimised ($(map_state_of "$(main_window_of "$PID")"))" \
    wait_until 10 "the window to be minimised" main_window_iconic "$PID"
  check "no tray: the minimised window's title shows the clock, second by second" \
    "no tray: the title stands still: \"$(caption_of "$(main_window_of "$PID")")\"" \
    clock_goes_on "$PID"
  xdotool windowactivate "$(main_window_of "$PID")" 2>/dev/null || true
  check "no tray: the window manager brings the window back" "no tray: the window stays away" \
    wait_until 10 "the window to come back" main_window_viewable "$PID"
  check "no tray: its clock goes on" "no tray: the clock stopped" clock_goes_on "$PID"
  click_minimize
  check "no tray: Minimize works again" "no tray: the second Minimize did nothing" \
    wait_until 10 "the window to be minimised" main_window_iconic "$PID"
else
  fail "no tray: the window was never shown"
fi
end_program "no tray: Minimize"

echo "== no tray: Start minimized"
"$SETTINGS_WRITER" "$SETTINGS" --start-minimized
start_program started
if wait_until 30 "the program's window" main_window_of "$PID"; then
  check "no tray: started minimized, the window is minimised with its entry" \
    "no tray: started minimized, the window is neither shown nor minimised" \
    wait_until 10 "the window to be minimised" main_window_iconic "$PID"
  check "no tray: started minimized, its title shows the clock" \
    "no tray: started minimized, the title reads \"$(caption_of "$(main_window_of "$PID")")\"" \
    wait_until 5 "the clock in the title" clock_goes_on "$PID"
else
  fail "no tray: started minimized, no window"
fi
end_program "no tray: Start minimized"

echo "== a tray that goes away while the window is in it"
start_tray
"$SETTINGS_WRITER" "$SETTINGS"
start_program tray-gone
if wait_until 30 "the window" main_window_viewable "$PID"; then
  click_minimize
  if wait_until 10 "the icon to dock in the tray" has_docked_icon; then
    check "tray gone: the window went to the tray" "tray gone: the window is still shown" \
      main_window_withdrawn "$PID"
    x_session_stop_tray
    check "tray gone: the window comes back by itself within a minute" \
      "tray gone: the window stays away ($(map_state_of "$(main_window_of "$PID")"))" \
      wait_until 70 "the window to come back" main_window_viewable "$PID"
    check "tray gone: its clock goes on" "tray gone: the clock stopped" clock_goes_on "$PID"
  else
    fail "tray gone: no icon docked in the tray"
  fi
else
  fail "tray gone: the window was never shown"
fi
end_program "tray gone"

if ((FAILURES > 0)); then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all no-tray checks passed"

#!/usr/bin/env bash
# A real pointer on the X tray icon: trayer under openbox on a private display, no
# StatusNotifierItem watcher on the run's bus (so the icon is docked through XEmbed), the exit
# request in dry-run mode. For each way into the tray (Minimize while idle, "Start minimized",
# Minimize during a countdown) and each button (left, right), one click on the docked icon must
# bring the window back mapped and viewable, with the program still running, no icon left in the
# tray, and the settings saved when SIGTERM ends it.
#
#   tray_click_e2e.sh VELTRANE SETTINGS_WRITER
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

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-trayclick.XXXXXX")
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

# The program's main window, mapped or not: the one whose caption is the clock, the countdown
# or (started minimized, before its first shown tick) the application's title.
main_window_of() {
  local w
  for w in $(xdotool search --pid "$1" 2>/dev/null); do
    if caption_matches "$w" "$IDLE_PATTERN|$COUNTDOWN_PATTERN|^Veltrane 2\.0\.2$"; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
map_state_of() { xwininfo -id "$1" 2>/dev/null | sed -n 's/^ *Map State: //p'; }
main_window_viewable() {
  local w
  w=$(main_window_of "$1") || return 1
  [ "$(map_state_of "$w")" = IsViewable ]
}
main_window_away() { ! main_window_viewable "$1"; }
no_docked_icon() { [ -z "$(docked_tray_icons)" ]; }

# Moves the real pointer onto the middle of the (only) docked icon and presses BUTTON.
click_docked_icon() {
  local button=$1 icon x y w h
  icon=$(docked_tray_icons | head -n 1)
  [ -n "$icon" ] || return 1
  eval "$(xwininfo -id "$icon" | awk '
    /Absolute upper-left X/ { print "x=" $NF }
    /Absolute upper-left Y/ { print "y=" $NF }
    /Width:/ { print "w=" $NF }
    /Height:/ { print "h=" $NF }')"
  # Off the icon first: a move to where the pointer already is never reports.
  xdotool mousemove 0 0 sleep 0.1 mousemove $((x + w / 2)) $((y + h / 2)) sleep 0.2 click "$button"
}

# Program 1: a countdown of an hour before a reboot, so it never runs out during a case.
write_settings() {
  "$SETTINGS_WRITER" "$SETTINGS" "$@" --program 1 --delay 3600 --action reboot
}

# tray_case NAME BUTTON WAY: WAY is "minimize" (Minimize while idle), "started" (the option
# "Start minimized") or "countdown" (a start with program 1, then Minimize).
tray_case() {
  local name=$1 button=$2 way=$3 args=() pid window before
  echo "== $name"
  if [ "$way" = started ]; then write_settings --start-minimized; else write_settings; fi
  [ "$way" = countdown ] && args=(1)
  VELTRANE_DRY_RUN=1 "$VELTRANE" "${args[@]}" >"$WORK/$name.out" 2>"$WORK/$name.err" &
  pid=$!
  APP_PIDS+=("$pid")

  if [ "$way" = started ]; then
    if ! wait_until 30 "the program's window to exist" main_window_of "$pid"; then
      fail "$name: the program made no window"
      stop_process "$pid"
      return
    fi
  else
    if ! wait_until 30 "the window" main_window_viewable "$pid"; then
      fail "$name: the window was never shown"
      stop_process "$pid"
      return
    fi
    window=$(main_window_of "$pid")
    # In the tray the caption is left alone: the countdown shows in it before Minimize.
    if [ "$way" = countdown ] &&
      ! wait_until 10 "the countdown caption" caption_matches "$window" "$COUNTDOWN_PATTERN"; then
      fail "$name: no countdown caption: \"$(caption_of "$window")\""
    fi
    # Minimize: 81 x 33 at 16, 336 in the client area.
    xdotool mousemove --window "$window" 56 352 click 1
  fi
  if ! wait_until 10 "the icon to dock in the tray" has_docked_icon; then
    fail "$name: no icon docked in the tray"
    stop_process "$pid"
    return
  fi
  check "$name: the window is away while the icon is in the tray" \
    "$name: the window is still shown with the icon in the tray" main_window_away "$pid"
  if [ "$way" = countdown ]; then
    check "$name: the countdown runs in the tray" "$name: no countdown caption" \
      caption_matches "$(main_window_of "$pid")" "$COUNTDOWN_PATTERN"
  fi

  click_docked_icon "$button" || fail "$name: could not click the icon"
  if wait_until 10 "the window to come back" main_window_viewable "$pid"; then
    pass "$name: the click brought the window back ($(map_state_of "$(main_window_of "$pid")"))"
  else
    local w
    w=$(main_window_of "$pid") || w=""
    fail "$name: the window stays away after the click (${w:+$(map_state_of "$w")})"
  fi
  check "$name: the icon left the tray" "$name: an icon is still docked" \
    wait_until 10 "the icon to leave the tray" no_docked_icon
  # A crash under the click shows a moment later, when Qt finishes with the event.
  sleep 0.5
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" && status=0 || status=$?
    fail "$name: the program ended after the click, status $status"
    return
  fi
  pass "$name: the program still runs"
  # Back on the screen the caption shows the clock (or the countdown) again.
  check "$name: the caption is current" "$name: caption \"$(caption_of "$(main_window_of "$pid")")\"" \
    wait_until 5 "the caption to show the clock" caption_matches "$(main_window_of "$pid")" \
    "$([ "$way" = countdown ] && echo "$COUNTDOWN_PATTERN" || echo "$IDLE_PATTERN")"

  before=$(file_state "$SETTINGS")
  kill -TERM "$pid"
  if wait_for_end "$pid" 20; then
    check "$name: SIGTERM ended it cleanly" "$name: it ended with status $ENDED_STATUS" \
      [ "$ENDED_STATUS" = 0 ]
    check_saved "$SETTINGS" "$before" "$name: SIGTERM"
  else
    fail "$name: still runs 20 s after SIGTERM"
  fi
}
has_docked_icon() { [ -n "$(docked_tray_icons)" ]; }

for way in minimize started countdown; do
  tray_case "$way-left" 1 "$way"
  tray_case "$way-right" 3 "$way"
done

if ((FAILURES > 0)); then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all tray click checks passed"

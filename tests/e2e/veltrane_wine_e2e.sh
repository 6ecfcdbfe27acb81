#!/usr/bin/env bash
# veltrane.exe under Wine on a private X display with a window manager and a tray host, in a
# folder of its own so that its settings file lands beside it, with the exit request in
# dry-run mode. Runs inside the Wine prefix of the caller (WINEPREFIX and the rest exported,
# wineserver kept up); Windows get the X11 driver here.
#
#   veltrane_wine_e2e.sh VELTRANE_EXE SETTINGS_WRITER HELP_FILE
#
# 1. The idle caption is the weekday and the time; the window's client area is 351 x 382.
# 2. A second instance (started with a program number) ends by itself and leaves the settings
#    file alone; the first keeps running.
# 3. A click on Minimize takes the window and its taskbar entry off the screen and docks the
#    tray icon in trayer (Wine's explorer.exe embeds an icon window of its own there); a click
#    on that icon brings the window and its taskbar entry back, idle, and the icon goes.
#    The same after the tray host restarts: the icon docks in the new tray. A second start
#    while the window sits in the tray brings it back and in front, and ends. WM_CLOSE
#    (taskkill without /f) then makes the program save and end.
# 4. A log-off (end_session.exe, beside VELTRANE_EXE) asks the program, which saves and ends.
# 5. A start with program 3 (3 s delay, Reboot) counts down in the caption, shows the red Abort
#    caption on the Exit button, asks ExitWindowsEx for the reboot (dry run: one line on
#    standard error) and ends by itself.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 VELTRANE_EXE SETTINGS_WRITER HELP_FILE" >&2
  exit 2
fi
VELTRANE_BUILT=$1
SETTINGS_WRITER=$2
HELP_FILE=$3
: "${WINEPREFIX:?run inside a Wine prefix}"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-wine-e2e.XXXXXX")
APP_PIDS=()
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
E2E_LABEL=wine
# shellcheck source=e2e_checks.sh
source "$(dirname "$0")/e2e_checks.sh"

# shellcheck source=../../scripts/wine_prefix.sh
source "$(dirname "$0")/../../scripts/wine_prefix.sh"

cleanup() {
  local pid
  for pid in "${APP_PIDS[@]}"; do stop_process "$pid"; done
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || true
  wine_prefix_restart
  x_session_stop
  if [ "${KEEP_E2E_FOLDER:-0}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT


APP="$WORK/app"
SETTINGS="$APP/VRN20.VRN"
mkdir -p "$APP"
cp "$VELTRANE_BUILT" "$APP/veltrane.exe"
cp "$HELP_FILE" "$APP/VELTRANE.HLP"

x_session_start
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1
# The prefix's desktop keeps the graphics driver it started with.
wine_prefix_restart

"$SETTINGS_WRITER" "$SETTINGS" --program 3 --delay 3 --action reboot
[ "$(stat -c %s "$SETTINGS")" = 1281 ] || { echo "the writer made no 1281-byte file" >&2; exit 1; }

start_program() {
  local log=$1
  shift
  (cd "$APP" && exec env VELTRANE_DRY_RUN=1 wine ./veltrane.exe "$@") >"$log.out" 2>"$log.err" &
  STARTED_PID=$!
  APP_PIDS+=("$STARTED_PID")
}

off_screen_and_taskbar() {
  ! has_visible_window "$1" && [ -z "$(taskbar_entries_of "$1")" ]
}
has_no_docked_tray_icon() { ! has_docked_tray_icon; }
is_active_window() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# The application window carries the taskbar entry, titled with the product.
APPLICATION_PATTERN='^Veltrane [0-9]'
taskbar_entry_is_application() {
  local entries
  entries=$(taskbar_entries_of "$1")
  [ "$(wc -w <<<"$entries")" = 1 ] && caption_matches "$entries" "$APPLICATION_PATTERN"
}

# A real click (the pointer moved there, the left button) at the middle of a window.
click_middle_of() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  xdotool mousemove --window "$1" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
}

# A real click on Minimize (its place in the client area is fixed by the layout: 16, 336,
# 81 x 33): no window of the program stays on the screen, the taskbar entry neither.
minimize_by_click() {
  local pid=$1 window=$2
  xdotool mousemove --window "$window" 56 352 click 1
  if wait_until 10 "the program to leave the screen" off_screen_and_taskbar "$pid"; then
    pass "Minimize left no window of the program on the screen, nor its taskbar entry"
  else
    fail "after Minimize still on the screen or the taskbar: $(
      { xdotool search --onlyvisible --pid "$pid"; taskbar_entries_of "$pid"; } | sort -u |
        while read -r w; do printf '"%s" ' "$(caption_of "$w")"; done)"
    return 1
  fi
}

# The program's icon docked in the tray, showing its globe. Sets TRAY_ICON.
expect_docked_icon() {
  local where=$1 blue
  TRAY_ICON=""
  if ! wait_until 10 "the tray icon in $where" has_docked_tray_icon; then
    fail "no icon docked in $where"
    return 1
  fi
  TRAY_ICON=$(docked_tray_icons | head -n 1)
  blue=$(blue_pixels_of_window "$TRAY_ICON") || blue=error
  if [[ $blue =~ ^[0-9]+$ ]] && ((blue >= 20)); then
    pass "icon docked in $where: window $TRAY_ICON of $(xprop -id "$TRAY_ICON" WM_CLASS |
      sed 's/.*= //'), $(xdotool getwindowgeometry "$TRAY_ICON" |
      awk '/Geometry/ { print $2 }'), $blue blue pixels of the globe"
  else
    fail "the icon docked in $where shows no globe ($blue blue pixels)"
    return 1
  fi
}

# A real click on the docked icon brings back the window with its taskbar entry.
restore_from_tray() {
  local pid=$1 window=$2
  click_middle_of "$TRAY_ICON"
  if wait_until 10 "the idle window back" has_window_with_caption "$pid" "$IDLE_PATTERN"; then
    check "a click on the icon brought the window back: \"$(caption_of "$window")\"" \
      "a click on the icon brought another window back" \
      [ "$(window_with_caption "$pid" "$IDLE_PATTERN")" = "$window" ]
  else
    fail "a click on the tray icon did not bring the idle window back"
    return 1
  fi
  check "the taskbar entry is back" \
    "no taskbar entry (or another one) after the click on the icon" \
    taskbar_entry_is_application "$pid"
  local caption
  caption=$(caption_of "$window")
  check "its clock goes on" "its clock stands still at \"$caption\"" \
    wait_until 3 "the clock to move" caption_differs "$window" "$caption"
  check "the icon left the tray" "the icon stays in the tray after the click" \
    wait_until 5 "the icon to leave the tray" has_no_docked_tray_icon
}



echo "== wine: idle window and a second instance"
start_program "$WORK/first"
FIRST=$STARTED_PID
if wait_until 60 "the first instance's idle window" has_window_with_caption "$FIRST" "$IDLE_PATTERN"; then
  FIRST_WINDOW=$(window_with_caption "$FIRST" "$IDLE_PATTERN")
  pass "first instance idle, caption \"$(caption_of "$FIRST_WINDOW")\""
else
  fail "no idle window with the weekday and time in its caption"
  exit 1
fi
SIZE=$(xwininfo -id "$FIRST_WINDOW" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
check "client area 351x382" "client area is $SIZE, not 351x382" [ "$SIZE" = "351x382" ]
sleep 1
IDLE_RED=$(red_pixels_of_exit_button_area "$FIRST_WINDOW") || IDLE_RED=error
echo "red pixels on the idle Exit button: $IDLE_RED"

BEFORE=$(file_state "$SETTINGS")
start_program "$WORK/second" 3
SECOND=$STARTED_PID
if wait_for_end "$SECOND" 60; then
  check "second instance ended by itself" "second instance ended with status $ENDED_STATUS" \
    [ "$ENDED_STATUS" = 0 ]
else
  fail "second instance still runs after 60 s"
  stop_process "$SECOND"
fi
if grep -q 'dry run' "$WORK/second.err"; then
  fail "second instance requested an action: $(grep 'dry run' "$WORK/second.err")"
else
  pass "second instance requested no action"
fi
AFTER=$(file_state "$SETTINGS")
check "second instance left the settings file alone" \
  "settings file changed by the second instance: $BEFORE -> $AFTER" [ "$BEFORE" = "$AFTER" ]

FIRST_CAPTION=$(caption_of "$FIRST_WINDOW")
if kill -0 "$FIRST" 2>/dev/null &&
  wait_until 5 "the first instance's clock to move" caption_differs "$FIRST_WINDOW" "$FIRST_CAPTION"; then
  pass "first instance keeps running, caption \"$(caption_of "$FIRST_WINDOW")\""
else
  fail "first instance stopped or its clock stands still"
fi

echo "== wine: Minimize to the tray, a click on the icon brings the window back"
check "one taskbar entry, the application window's" \
  "taskbar entries before Minimize: $(taskbar_entries_of "$FIRST")" \
  taskbar_entry_is_application "$FIRST"
check "no icon in the tray before Minimize" "an icon in the tray before Minimize" \
  has_no_docked_tray_icon
if minimize_by_click "$FIRST" "$FIRST_WINDOW" && expect_docked_icon trayer; then
  restore_from_tray "$FIRST" "$FIRST_WINDOW"
fi
# Wine docks its icons again by itself when another tray takes over; the program's answer to
# an Explorer restart (TaskbarCreated) is covered by the window layer's suite.
echo "== wine: the tray host restarts while the icon is docked"
# The window manager activates the window when it is mapped again; a click before that may
# go astray.
if ! wait_until 5 "the window to be active" is_active_window "$FIRST_WINDOW"; then
  fail "no second way through the tray: the window is not back in front"
elif minimize_by_click "$FIRST" "$FIRST_WINDOW" && expect_docked_icon trayer; then
  if x_session_restart_tray; then
    expect_docked_icon "the restarted trayer" && restore_from_tray "$FIRST" "$FIRST_WINDOW"
  else
    fail "the tray host did not start again"
  fi
fi

echo "== wine: a second start brings the window back from the tray"
if ! wait_until 5 "the window to be active" is_active_window "$FIRST_WINDOW"; then
  fail "no second start from the tray: the window is not back in front"
elif minimize_by_click "$FIRST" "$FIRST_WINDOW" && expect_docked_icon trayer; then
  start_program "$WORK/second-from-tray"
  if wait_for_end "$STARTED_PID" 60; then
    check "the second start ended by itself" \
      "the second start ended with status $ENDED_STATUS" [ "$ENDED_STATUS" = 0 ]
  else
    fail "the second start still runs after 60 s"
    stop_process "$STARTED_PID"
  fi
  if wait_until 10 "the first window back" has_window_with_caption "$FIRST" "$IDLE_PATTERN"; then
    check "the second start brought the first one's window back" \
      "another window of the first instance came back" \
      [ "$(window_with_caption "$FIRST" "$IDLE_PATTERN")" = "$FIRST_WINDOW" ]
    check "the first one's window is in front" \
      "the first one's window is back but not in front (active: $(xdotool getactivewindow 2>&1))" \
      wait_until 5 "the window to be active" is_active_window "$FIRST_WINDOW"
    check "the icon left the tray" "the icon stays in the tray after the second start" \
      wait_until 5 "the icon to leave the tray" has_no_docked_tray_icon
  else
    fail "the second start left the first one's window in the tray"
  fi
fi

# taskkill without /f asks politely: WM_CLOSE to the program's windows.
BEFORE=$(file_state "$SETTINGS")
(cd "$APP" && wine taskkill /im veltrane.exe) >"$WORK/taskkill.log" 2>&1 || true
if wait_for_end "$FIRST" 30; then
  check "WM_CLOSE ended the first instance" "first instance ended with status $ENDED_STATUS" \
    [ "$ENDED_STATUS" = 0 ]
else
  fail "first instance still runs 30 s after WM_CLOSE"
fi
check_saved "$SETTINGS" "$BEFORE" WM_CLOSE

echo "== wine: end of the session"
# A log-off as Windows sends it: WM_QUERYENDSESSION to the program's windows, then
# WM_ENDSESSION; the close query saves the settings before the answer.
cp "$(dirname "$VELTRANE_BUILT")/end_session.exe" "$WORK/end_session.exe"
start_program "$WORK/session"
SESSION=$STARTED_PID
if wait_until 60 "the idle window" has_window_with_caption "$SESSION" "$IDLE_PATTERN"; then
  BEFORE=$(file_state "$SETTINGS")
  if wine "$WORK/end_session.exe" veltrane.exe >"$WORK/end_session.log" 2>&1; then
    pass "the program agreed to end the session: $(grep -c '> 1' "$WORK/end_session.log") window(s) said yes"
  else
    fail "the program refused the end of the session: $(tr -d '\r' <"$WORK/end_session.log")"
  fi
  if wait_for_end "$SESSION" 30; then
    pass "ended after WM_ENDSESSION"
  else
    fail "still runs 30 s after WM_ENDSESSION"
  fi
  check_saved "$SETTINGS" "$BEFORE" "the end of the session"
else
  fail "no idle window for the end of the session"
fi

echo "== wine: countdown of program 3"
"$SETTINGS_WRITER" "$SETTINGS" --program 3 --delay 3 --action reboot
start_program "$WORK/countdown" 3
RUN=$STARTED_PID
if wait_until 60 "the countdown caption" has_window_with_caption "$RUN" "$COUNTDOWN_PATTERN"; then
  RUN_WINDOW=$(window_with_caption "$RUN" "$COUNTDOWN_PATTERN")
  pass "countdown caption \"$(caption_of "$RUN_WINDOW")\""
  check_red_abort "$IDLE_RED" red_pixels_of_exit_button_area "$RUN_WINDOW"
else
  fail "no countdown caption"
fi
if wait_for_end "$RUN" 60; then
  check "the countdown run ended by itself" "the countdown run ended with status $ENDED_STATUS" \
    [ "$ENDED_STATUS" = 0 ]
else
  fail "the countdown run still runs after 60 s"
fi
check "settings file is 1281 bytes after the action" \
  "settings file is $(stat -c %s "$SETTINGS") bytes after the action" \
  [ "$(stat -c %s "$SETTINGS")" = 1281 ]
if grep -q 'dry run: ExitWindowsEx(EWX_REBOOT, 0)' "$WORK/countdown.err"; then
  pass "requested: $(grep 'dry run' "$WORK/countdown.err" | tr -d '\r')"
else
  fail "no reboot request on standard error"
fi

# The number of icons docked in the tray.
docked_icon_count() { docked_tray_icons | grep -c . || true; }
has_one_docked_icon() { [ "$(docked_icon_count)" = 1 ]; }
no_action_asked() { ! grep -q 'dry run' "$1"; }
# Each second for a while: the tray holds at most one icon.
never_two_icons() {
  local i count
  for ((i = 0; i < $1 * 10; i++)); do
    count=$(docked_icon_count)
    ((count <= 1)) || { echo "$count icons docked" >&2; return 1; }
    sleep 0.1
  done
}

echo "== wine: the keyboard right after a countdown's start"
# The countdown's balloon puts the tray icon there while the window is in front; Wine's
# explorer gives the focus to the icon's window as it docks it.
"$SETTINGS_WRITER" "$SETTINGS" --program 4 --delay 60 --action poweroff
start_program "$WORK/keyboard" 4
KEYS=$STARTED_PID
if wait_until 60 "the countdown caption" has_window_with_caption "$KEYS" "$COUNTDOWN_PATTERN"; then
  KEYS_WINDOW=$(window_with_caption "$KEYS" "$COUNTDOWN_PATTERN")
  check "the countdown's notice docked one icon" "docked icons: $(docked_icon_count)" \
    wait_until 10 "the notice's icon" has_one_docked_icon
  # The window manager's active window stays the program's either way: only the keys tell.
  wait_until 5 "the window to be active" is_active_window "$KEYS_WINDOW" ||
    fail "the window manager did not activate the counting window"
  xdotool key alt+a
  if wait_for_end "$KEYS" 10; then
    check "Alt+A aborted the countdown" "the run ended with status $ENDED_STATUS" \
      [ "$ENDED_STATUS" = 0 ]
  else
    fail "Alt+A right after the countdown's start did nothing"
    stop_process "$KEYS"
  fi
  check "no action was asked for" "asked: $(grep 'dry run' "$WORK/keyboard.err" | tr -d '\r')" \
    no_action_asked "$WORK/keyboard.err"
  check "the icon left the tray with the run" "an icon stays after the run" \
    wait_until 10 "the icon to go" has_no_docked_tray_icon
else
  fail "no countdown caption for the keyboard"
  stop_process "$KEYS"
fi

echo "== wine: one tray icon through a countdown, Minimize and a click on it"
start_program "$WORK/one-icon" 4
ONE=$STARTED_PID
if wait_until 60 "the countdown caption" has_window_with_caption "$ONE" "$COUNTDOWN_PATTERN" &&
  wait_until 10 "the notice's icon" has_one_docked_icon; then
  ONE_WINDOW=$(window_with_caption "$ONE" "$COUNTDOWN_PATTERN")
  wait_until 5 "the window to be active" is_active_window "$ONE_WINDOW" || true
  if minimize_by_click "$ONE" "$ONE_WINDOW"; then
    check "Minimize during the countdown left one icon in the tray" \
      "the tray holds more than one icon after Minimize" never_two_icons 3
    check "the one icon is still there" "docked icons: $(docked_icon_count)" has_one_docked_icon
    TRAY_ICON=$(docked_tray_icons | head -n 1)
    click_middle_of "$TRAY_ICON"
    check "a click on the icon brought the counting window back" \
      "the window stayed in the tray after the click on the icon" \
      wait_until 10 "the window back" has_window_with_caption "$ONE" "$COUNTDOWN_PATTERN"
    check "the icon stays for the countdown's notice, alone" "docked icons: $(docked_icon_count)" \
      has_one_docked_icon
    # The click on the icon is the user's: the window takes the keyboard.
    wait_until 5 "the window to be active" is_active_window "$ONE_WINDOW" || true
    xdotool key alt+a
    if wait_for_end "$ONE" 10; then
      pass "Alt+A after the window came back from the icon aborted the countdown"
    else
      fail "Alt+A after the window came back from the icon did nothing"
    fi
  fi
else
  fail "no countdown with its icon for the one-icon run"
fi
stop_process "$ONE"

if ((FAILURES > 0)); then
  for log in first second session countdown keyboard one-icon; do
    echo "--- stderr of $log:" >&2
    cat "$WORK/$log.err" >&2 || true
  done
  echo "$FAILURES check(s) failed under Wine" >&2
  exit 1
fi
echo "all end-to-end checks under Wine passed"

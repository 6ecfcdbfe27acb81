#!/usr/bin/env bash
# The frame Qt draws itself on Wayland, clicked with a real pointer: weston's X11 backend in a
# private Xvfb, xdotool on its output window, where weston's debug stream tells where each
# window is. The frame offers maximize and minimize whatever the window asks for; a click on
# either must neither end the program nor lose a window.
#
#   wayland_frame_e2e.sh VELTRANE SETTINGS_WRITER
#
# 1. The main window's maximize box: the program lives on, the window keeps its size and its
#    clock goes on.
# 2. The Info dialog's maximize box, then its minimize box: the dialog stays on the screen,
#    OK closes it and Exit then ends the program (the main window is not blocked).
# 3. The maximize box during a countdown: the countdown goes on.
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
for tool in weston weston-debug Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-frame.XXXXXX")
PIDS=()
cleanup() {
  local i
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do stop_process "${PIDS[i]}"; done
  if [ "${KEEP_E2E_FOLDER:-0}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK/home"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR" "$HOME"
export VELTRANE_LOCK_DIR="$XDG_RUNTIME_DIR"
export XDG_CONFIG_HOME="$WORK/config"
SETTINGS="$XDG_CONFIG_HOME/veltrane/VRN20.VRN"
mkdir -p "$XDG_CONFIG_HOME/veltrane"
unset SESSION_MANAGER XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
"$SETTINGS_WRITER" "$SETTINGS" --program 3 --delay 300 --action reboot

: >"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
wait_until 20 "Xvfb to start" grep -q '[0-9]' "$WORK/display"
export DISPLAY=":$(tr -dc '0-9' <"$WORK/display")"
# Without a window manager the output window sits at the screen's top left, so a point on
# the screen is the same point on weston's output.
weston --backend=x11-backend.so --width=1200 --height=800 --socket=veltrane-frame \
  --use-pixman --idle-time=0 --debug >"$WORK/weston.log" 2>&1 &
PIDS+=($!)
wait_until 20 "weston's socket" test -S "$XDG_RUNTIME_DIR/veltrane-frame"
export WAYLAND_DISPLAY=veltrane-frame QT_QPA_PLATFORM=wayland
# Unlike the headless run, this one needs Qt's client buffer integration: without it Qt draws
# no frame at all, and the frame is what is tested. Mesa's leak is then named by its library
# (wayland_frame_leaks.supp), which only a full unwind reaches; everything else is checked.
export LSAN_OPTIONS="suppressions=$HERE/wayland_frame_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

# The top-level windows weston shows: LAYER, X1, Y1, X2, Y2 and TITLE apart by tabs, one a line. A minimized
# window leaves the layers of the scene.
toplevels() {
  timeout 5 weston-debug scene-graph 2>/dev/null | awk '
    /^Layer / { layer = $2 }
    /role xdg_toplevel/ && /of veltrane/ {
      title = $0; sub(/.*top-level window \047/, "", title); sub(/\047 of veltrane.*/, "", title)
      getline; gsub(/[(),>-]/, " "); print layer "\t" $2 "\t" $3 "\t" $4 "\t" $5 "\t" title
    }'
}
# geometry_of TITLE_PATTERN: "X1 Y1 X2 Y2" of the window whose title matches, empty without.
geometry_of() { toplevels | awk -F '\t' -v p="$1" '$6 ~ p { print $2, $3, $4, $5; exit }'; }
layer_of() { toplevels | awk -F '\t' -v p="$1" '$6 ~ p { print $1; exit }'; }
has_window() { [ -n "$(geometry_of "$1")" ]; }
no_window() { [ -z "$(geometry_of "$1")" ]; }
title_of_main() { toplevels | awk -F '\t' '$6 !~ /^Info$/ { print $6; exit }'; }
main_title_differs() { [ "$(title_of_main)" != "$1" ]; }

# The frame's boxes (Qt's bradient decoration): 18 px wide, 5 px apart, 8 px from the right
# edge, in a title bar 30 px high; box 1 is close, 2 maximize, 3 minimize.
click_box() {
  local pattern=$1 box=$2 x1 y1 x2 y2
  read -r x1 y1 x2 y2 <<<"$(geometry_of "$pattern")"
  xdotool mousemove $((x2 - 8 - 18 * box - 5 * (box - 1) + 9)) $((y1 + 15))
  sleep 0.3
  xdotool click 1
}
# click_in PATTERN X Y: a click at X, Y of the window's client area (below the 30 px bar, 3 px
# in from the left).
# settled TITLE_PATTERN: the window stands at the same place on two looks half a second apart
# (after the frame's guard maps it anew, weston places it again, later on a loaded machine).
settled() {
  local before after
  before=$(geometry_of "$1")
  sleep 0.5
  after=$(geometry_of "$1")
  [ -n "$after" ] && [ "$before" = "$after" ]
}
click_in() {
  local x1 y1 x2 y2
  wait_until 10 "the window to stand still" settled "$1" || true
  read -r x1 y1 x2 y2 <<<"$(geometry_of "$1")"
  xdotool mousemove $((x1 + 3 + $2)) $((y1 + 30 + $3))
  sleep 0.3
  xdotool click 1
}

env VELTRANE_DRY_RUN=1 "$VELTRANE" >"$WORK/app.out" 2>"$WORK/app.err" &
APP=$!
PIDS+=("$APP")
wait_until 30 "the main window" has_window "$IDLE_PATTERN"
MAIN=$IDLE_PATTERN
read -r X1 Y1 X2 Y2 <<<"$(geometry_of "$MAIN")"
SIZE="$((X2 - X1)) x $((Y2 - Y1))"
pass "the main window is shown, $SIZE with its frame"
BEFORE=$(file_state "$SETTINGS")

echo "== the main window's maximize box"
click_box "$MAIN" 2
sleep 2
if kill -0 "$APP" 2>/dev/null; then
  pass "the program still runs after the maximize box"
  if wait_until 10 "the main window again" has_window "$MAIN"; then
    read -r X1 Y1 X2 Y2 <<<"$(geometry_of "$MAIN")"
    check "the main window keeps its size ($SIZE)" \
      "the main window is $((X2 - X1)) x $((Y2 - Y1)) now, was $SIZE" \
      [ "$((X2 - X1)) x $((Y2 - Y1))" = "$SIZE" ]
    TITLE=$(title_of_main)
    check "the clock goes on in the title" "the title stands at \"$TITLE\"" \
      wait_until 5 "the title to change" main_title_differs "$TITLE"
  else
    fail "no main window after the maximize box"
  fi
else
  wait "$APP" || true
  fail "the maximize box ended the program: $(grep -v '^\[' "$WORK/app.err" | tail -n 2)"
fi
import -window root "$WORK/after-maximize.png"

echo "== the Info dialog's boxes"
# Info: 83 x 33 at 174, 336 of the client area.
# A click that the window's new placement made miss is made again.
opened_info() {
  local try
  for try in 1 2 3; do
    click_in "$MAIN" 215 352
    wait_until 5 "the Info dialog" has_window '^Info$' && return 0
  done
  return 1
}
if opened_info; then
  pass "Info opened its dialog"
  click_box '^Info$' 2
  sleep 2
  if kill -0 "$APP" 2>/dev/null; then
    check "the Info dialog is shown after its maximize box" "the Info dialog is gone after its maximize box" \
      wait_until 5 "the Info dialog" has_window '^Info$'
  else
    fail "the Info dialog's maximize box ended the program"
  fi
  click_box '^Info$' 3
  sleep 2
  MAIN_LAYER=$(layer_of "$MAIN")
  info_on_main_layer() { [ "$(layer_of '^Info$')" = "$MAIN_LAYER" ]; }
  check "the Info dialog is shown after its minimize box" \
    "the Info dialog left the screen after its minimize box: $(toplevels | tr '\n' ';')" \
    wait_until 5 "the Info dialog on the screen" info_on_main_layer
  import -window root "$WORK/after-minimize.png"
  # OK: the dialog's default button; Enter presses it.
  xdotool key Return
  check "OK closed the Info dialog" "the Info dialog stays after OK" \
    wait_until 10 "the Info dialog to close" no_window '^Info$'
else
  fail "Info opened no dialog: $(toplevels | tr '\n' ';')"
fi

echo "== Exit"
# Exit: 81 x 33 at 256, 336 of the client area.
ended_by_exit() {
  local try
  for try in 1 2 3; do
    click_in "$MAIN" 296 352
    wait_for_end "$APP" 5 && return 0
  done
  return 1
}
if ended_by_exit; then
  check "Exit ended the program (status 0)" "the program ended with status $ENDED_STATUS" \
    [ "$ENDED_STATUS" = 0 ]
  check_saved "$SETTINGS" "$BEFORE" Exit
else
  fail "Exit did not end the program: the main window is blocked"
fi
echo "== the maximize box during a countdown"
env VELTRANE_DRY_RUN=1 "$VELTRANE" 3 >"$WORK/countdown.out" 2>"$WORK/countdown.err" &
RUN=$!
PIDS+=("$RUN")
if wait_until 30 "the countdown's window" has_window "$COUNTDOWN_PATTERN"; then
  click_box "$COUNTDOWN_PATTERN" 2
  sleep 2
  if kill -0 "$RUN" 2>/dev/null; then
    check "the countdown goes on after the maximize box" "the countdown's title is gone: $(toplevels | tr '\n' ';')" \
      wait_until 5 "the countdown's window again" has_window "$COUNTDOWN_PATTERN"
  else
    fail "the maximize box ended the countdown: $(grep -v '^\[' "$WORK/countdown.err" | tail -n 2)"
  fi
  check "no action requested during the countdown" "requested: $(grep 'dry run' "$WORK/countdown.err")" \
    bash -c "! grep -q 'dry run' '$WORK/countdown.err'"
else
  fail "no countdown window: $(toplevels | tr '\n' ';')"
fi
stop_process "$RUN"

check "no protocol error" "weston or Qt told of a protocol error: $(grep -i 'error' "$WORK/app.err" | head -n 3)" \
  bash -c "! grep -qiE 'protocol error|fatal error' '$WORK/app.err' '$WORK/countdown.err'"

if ((FAILURES > 0)); then
  echo "--- stderr of the program:" >&2
  cat "$WORK/app.err" >&2 || true
  echo "--- windows: $(toplevels | tr '\n' ';')" >&2
  exit 1
fi
echo "all checks of the Wayland frame passed"

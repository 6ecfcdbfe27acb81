#!/usr/bin/env bash
# The real program on a private X display with a window manager and a tray host, under a session
# bus of its own, with its settings in a config folder of the run and the exit request in
# dry-run mode.
#
#   veltrane_e2e.sh VELTRANE SETTINGS_WRITER HELP_FILE
#
# 1. A second instance (started with a program number while a first one sits idle) ends by
#    itself, requests nothing and leaves the settings file alone; the first keeps running, and
#    SIGTERM then makes it save and end.
# 2. A start with program 3 (3 s delay, Reboot) counts down in the caption, shows the red Abort
#    caption on the Exit button, requests the reboot and ends by itself.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 VELTRANE SETTINGS_WRITER HELP_FILE" >&2
  exit 2
fi
VELTRANE_BUILT=$1
SETTINGS_WRITER=$2
HELP_FILE=$3

# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
# shellcheck source=e2e_checks.sh
source "$(dirname "$0")/e2e_checks.sh"
x_session_own_bus "$0" "$@"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-e2e.XXXXXX")
APP_PIDS=()

cleanup() {
  local pid
  for pid in "${APP_PIDS[@]}"; do stop_process "$pid"; done
  x_session_stop
  if [ "${KEEP_E2E_FOLDER:-0}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT


APP="$WORK/app"
export XDG_CONFIG_HOME="$WORK/config"
SETTINGS="$XDG_CONFIG_HOME/veltrane/VRN20.VRN"
mkdir -p "$APP" "$XDG_CONFIG_HOME/veltrane"
cp "$VELTRANE_BUILT" "$APP/veltrane"
cp "$HELP_FILE" "$APP/VELTRANE.HLP"

x_session_start

# Program 3: a delay of 3 s before a reboot that is not forced. Nothing else is planned.
"$SETTINGS_WRITER" "$SETTINGS" --program 3 --delay 3 --action reboot
[ "$(stat -c %s "$SETTINGS")" = 1281 ] || { echo "the writer made no 1281-byte file" >&2; exit 1; }

# Starts the program from its folder in dry-run mode; sets STARTED_PID.
start_program() {
  local log=$1
  shift
  (cd "$APP" && exec env VELTRANE_DRY_RUN=1 ./veltrane "$@") >"$log.out" 2>"$log.err" &
  STARTED_PID=$!
  APP_PIDS+=("$STARTED_PID")
}

# The red on the Exit button, once the window's client area is the layout's 351 x 382.
red_pixels_on_exit_button() {
  local window=$1 shot=$2
  import -window "$window" "$shot" || return 1
  local size
  size=$(identify -format '%wx%h' "$shot")
  if [ "$size" != "351x382" ]; then
    echo "the window's client area is $size, not 351x382" >&2
    return 1
  fi
  red_pixels_of_exit_button_area "$window"
}


echo "== second instance"
start_program "$WORK/first"
FIRST=$STARTED_PID
wait_until 30 "the first instance's window" has_visible_window "$FIRST"
FIRST_WINDOW=$(visible_window_of "$FIRST")
if wait_until 10 "the clock in the first instance's caption" caption_matches "$FIRST_WINDOW" "$IDLE_PATTERN"; then
  pass "first instance idle, caption \"$(caption_of "$FIRST_WINDOW")\""
else
  fail "the first instance's caption shows no clock: \"$(caption_of "$FIRST_WINDOW")\""
fi
# What the window manager is told of the frame (Motif hints: flags, functions, decorations):
# the system menu and the close box, no minimise or maximise box. Window managers that read
# the hints per box draw no others (openbox reads them only as all or nothing).
motif_frame_is_close_box_only() {
  local values flags functions decorations
  values=$(xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= //p')
  IFS=', ' read -r flags functions decorations _ <<<"$values"
  [ -n "$decorations" ] &&
    ((flags & 3)) && ((functions & 0x20)) && !((functions & 0x18)) &&
    ((decorations & 0x10)) && !((decorations & 0x60))
}
check "the frame asks for the system menu and the close box only" \
  "Motif hints of the window: $(xprop -id "$FIRST_WINDOW" _MOTIF_WM_HINTS)" \
  motif_frame_is_close_box_only "$FIRST_WINDOW"
IDLE_RED=$(red_pixels_on_exit_button "$FIRST_WINDOW" "$WORK/idle.png") || IDLE_RED=error
echo "red pixels on the idle Exit button: $IDLE_RED"

BEFORE=$(file_state "$SETTINGS")
start_program "$WORK/second" 3
SECOND=$STARTED_PID
if wait_for_end "$SECOND" 30; then
  check "second instance ended by itself" \
    "second instance ended with status $ENDED_STATUS" \
    [ "$ENDED_STATUS" = 0 ]
else
  fail "second instance still runs after 30 s"
  stop_process "$SECOND"
fi
if grep -q 'dry run' "$WORK/second.err"; then
  fail "second instance requested an action: $(grep 'dry run' "$WORK/second.err")"
else
  pass "second instance requested no action"
fi
AFTER=$(file_state "$SETTINGS")
check "second instance left the settings file alone" \
  "settings file changed by the second instance: $BEFORE -> $AFTER" \
  [ "$BEFORE" = "$AFTER" ]

# The first goes on: alive, and its clock still moves.
FIRST_CAPTION=$(caption_of "$FIRST_WINDOW")
if kill -0 "$FIRST" 2>/dev/null &&
  wait_until 5 "the first instance's clock to move" \
    caption_differs "$FIRST_WINDOW" "$FIRST_CAPTION"; then
  pass "first instance keeps running, caption \"$(caption_of "$FIRST_WINDOW")\""
else
  fail "first instance stopped or its clock stands still"
fi

kill -TERM "$FIRST"
if wait_for_end "$FIRST" 20; then
  check "SIGTERM ended the first instance" \
    "first instance ended with status $ENDED_STATUS after SIGTERM" \
    [ "$ENDED_STATUS" = 0 ]
else
  fail "first instance still runs 20 s after SIGTERM"
fi
check_saved "$SETTINGS" "$AFTER" SIGTERM

echo "== countdown of program 3"
"$SETTINGS_WRITER" "$SETTINGS" --program 3 --delay 3 --action reboot
start_program "$WORK/countdown" 3
RUN=$STARTED_PID
wait_until 30 "the countdown window" has_visible_window "$RUN"
RUN_WINDOW=$(visible_window_of "$RUN")
if wait_until 10 "the countdown caption" caption_matches "$RUN_WINDOW" "$COUNTDOWN_PATTERN"; then
  pass "countdown caption \"$(caption_of "$RUN_WINDOW")\""
  check_red_abort "$IDLE_RED" red_pixels_on_exit_button "$RUN_WINDOW" "$WORK/countdown.png"
else
  fail "no countdown caption: \"$(caption_of "$RUN_WINDOW")\""
fi

if wait_for_end "$RUN" 30; then
  check "the countdown run ended by itself" \
    "the countdown run ended with status $ENDED_STATUS" \
    [ "$ENDED_STATUS" = 0 ]
else
  fail "the countdown run still runs after 30 s"
fi
if grep -qx 'veltrane: dry run: reboot (not forced)' "$WORK/countdown.err"; then
  pass "requested: $(grep 'dry run' "$WORK/countdown.err")"
else
  fail "no reboot request on stderr"
fi
check "settings file is 1281 bytes after the action" \
  "settings file is $(stat -c %s "$SETTINGS") bytes after the action" \
  [ "$(stat -c %s "$SETTINGS")" = 1281 ]
check "nothing was saved beside the executable" \
  "the program's folder holds $(ls "$APP" | tr '\n' ' ')" \
  [ "$(ls "$APP" | tr '\n' ' ')" = "VELTRANE.HLP veltrane " ]

if ((FAILURES > 0)); then
  for log in first second countdown; do
    echo "--- stderr of $log:" >&2
    cat "$WORK/$log.err" >&2 || true
  done
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all end-to-end checks passed"

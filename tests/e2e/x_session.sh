# shellcheck shell=bash
# A private X session for the end-to-end run and the screenshots: Xvfb on a free display,
# openbox as window manager and trayer as tray host, all stopped again on exit.
# Sourced by bash scripts; they call x_session_own_bus first thing, and x_session_start after
# setting WORK (a temp folder).
#
# Every wait is bounded: wait_until gives up after its timeout and says what it waited for.

X_SESSION_PIDS=()

# x_session_own_bus SCRIPT ARGS...: runs the calling script again under a session bus of its
# own, which dbus-run-session ends with it. A display without a session bus makes D-Bus
# autolaunch one, and that daemon outlives the run.
x_session_own_bus() {
  if [ "${X_SESSION_OWN_BUS:-}" != 1 ]; then
    command -v dbus-run-session >/dev/null || { echo "missing tool: dbus-run-session" >&2; exit 1; }
    X_SESSION_OWN_BUS=1 exec dbus-run-session -- bash "$@"
  fi
}

# wait_until SECONDS DESCRIPTION COMMAND...: polls COMMAND every 0.1 s until it succeeds.
wait_until() {
  local timeout=$1 what=$2
  shift 2
  local deadline=$((SECONDS + timeout))
  until "$@" >/dev/null 2>&1; do
    if ((SECONDS >= deadline)); then
      echo "timed out after ${timeout}s waiting for: $what" >&2
      return 1
    fi
    sleep 0.1
  done
}

# Stops a process we started, first politely, then for good; bounded.
stop_process() {
  local pid=$1
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  local deadline=$((SECONDS + 5))
  while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

x_session_stop() {
  local i
  for ((i = ${#X_SESSION_PIDS[@]} - 1; i >= 0; i--)); do stop_process "${X_SESSION_PIDS[i]}"; done
  X_SESSION_PIDS=()
}

window_manager_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

tray_ready() {
  xdotool search --classname trayer | grep -q .
}

tray_gone() { ! tray_ready; }

# The tray host stays at the top right, its icons in a row from the right.
start_tray() {
  trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
    >>"$WORK/trayer.log" 2>&1 &
  X_SESSION_TRAY_PID=$!
  X_SESSION_PIDS+=($!)
  wait_until 20 "trayer to show the tray" tray_ready
}

# Ends the tray host and starts another, as a desktop does when its panel restarts; the
# programs' icons are docked afresh (or not) by their own side.
x_session_restart_tray() {
  stop_process "$X_SESSION_TRAY_PID"
  local pids=() pid
  for pid in "${X_SESSION_PIDS[@]}"; do
    [ "$pid" = "$X_SESSION_TRAY_PID" ] || pids+=("$pid")
  done
  X_SESSION_PIDS=("${pids[@]}")
  wait_until 10 "the old tray to go" tray_gone || return 1
  start_tray
}

# Ends the tray host for good, as a panel that crashes or a desktop without one.
x_session_stop_tray() {
  stop_process "$X_SESSION_TRAY_PID"
  local pids=() pid
  for pid in "${X_SESSION_PIDS[@]}"; do
    [ "$pid" = "$X_SESSION_TRAY_PID" ] || pids+=("$pid")
  done
  X_SESSION_PIDS=("${pids[@]}")
  wait_until 10 "the tray to go" tray_gone
}

# The children of an X window, one id a line.
window_children() {
  xwininfo -children -id "$1" 2>/dev/null |
    awk '/child(ren)?:$/ { on = 1; next } on && $1 ~ /^0x/ { print $1 }'
}

# The icons docked in the tray: trayer's panel holds one socket window for each, with the
# icon's own window embedded in it (XEmbed).
docked_tray_icons() {
  local panel socket
  for panel in $(xdotool search --classname '^panel$' 2>/dev/null); do
    for socket in $(window_children "$panel"); do window_children "$socket"; done
  done
}

has_docked_tray_icon() { [ -n "$(docked_tray_icons)" ]; }

x_session_start() {
  local tool
  for tool in Xvfb openbox trayer xdotool xprop xwininfo import; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; return 1; }
  done

  # The program's one-instance lock in a folder of this run's own: runs side by side on one
  # machine, as one user, must not take each other for a running instance.
  mkdir -p -m 700 "$WORK/lock"
  export VELTRANE_LOCK_DIR="$WORK/lock"
  # Nor may anything of the session (Qt's caches, the tools' settings) land in the user's home.
  # A Wine run keeps the home of the script that made its prefix, already one of its own.
  if [ -z "${WINEPREFIX:-}" ]; then
    mkdir -p "$WORK/home"
    chmod 700 "$WORK/home"
    export HOME="$WORK/home"
    unset XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
  fi

  # Xvfb picks a free display itself and writes its number once it accepts clients.
  : >"$WORK/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" \
    >"$WORK/xvfb.log" 2>&1 &
  X_SESSION_PIDS+=($!)
  wait_until 20 "Xvfb to start" grep -q '[0-9]' "$WORK/display" || return 1
  DISPLAY=":$(tr -dc '0-9' <"$WORK/display")"
  export DISPLAY

  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  X_SESSION_PIDS+=($!)
  wait_until 20 "openbox to manage the display" window_manager_ready || return 1

  start_tray || return 1

  # The program's own session: its instance marker in a folder of the run, the run's own
  # session bus with no tray watcher on it (so the tray icon goes to trayer through the X
  # protocol), no session manager, the X backend of Qt.
  export XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset SESSION_MANAGER
  export QT_QPA_PLATFORM=xcb
  # What the run's bus starts on demand (the accessibility bus, a notification daemon) gets
  # the run's own home and runtime folder too: started with the caller's, the accessibility
  # bus put its socket into the real ~/.cache, where runs side by side took it from each other.
  # Only ever on the run's own bus: the caller's session is not ours to change.
  if [ "${X_SESSION_OWN_BUS:-}" = 1 ]; then
    dbus-update-activation-environment HOME XDG_RUNTIME_DIR DISPLAY
  fi
}

# The visible top-level window of a process, empty while it has none.
visible_window_of() {
  xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1
}

has_visible_window() { [ -n "$(visible_window_of "$1")" ]; }

# The windows of a process that a taskbar lists: those the window manager manages
# (_NET_CLIENT_LIST), minimised ones too, unless they ask to be left out of the taskbar.
taskbar_entries_of() {
  local pid=$1 w
  for w in $(xprop -root _NET_CLIENT_LIST | sed -n 's/.*# //p' | tr -d ','); do
    [ "$(xprop -id "$w" _NET_WM_PID 2>/dev/null | awk '{ print $3 }')" = "$pid" ] || continue
    xprop -id "$w" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_SKIP_TASKBAR && continue
    echo "$w"
  done
}

# caption_matches WINDOW PATTERN: the window's title matches the extended regular expression.
caption_matches() { [[ $(xdotool getwindowname "$1" 2>/dev/null) =~ $2 ]]; }

# window_with_caption PID PATTERN: the visible window of the process whose caption matches;
# fails when there is none (a window of no size, such as Windows' hidden application window,
# is never visible).
window_with_caption() {
  local pid=$1 pattern=$2 w
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    if caption_matches "$w" "$pattern"; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
has_window_with_caption() { window_with_caption "$@" >/dev/null; }

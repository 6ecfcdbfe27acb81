#!/usr/bin/env bash
# The tray of today's Linux desktops: a StatusNotifierItem registered with the panel's
# org.kde.StatusNotifierWatcher (a python-dbusmock stand-in on the run's own session bus), on
# a private X display, in dry-run mode. Minimize hides the window and registers the item (not
# an X tray icon); the panel's Activate (left button) or ContextMenu (right button) on the item
# brings the window back, and so does the right button of a panel that opens the item's menu
# itself (waybar), also when the program started minimized.
#
#   tray_sni_e2e.sh VELTRANE SETTINGS_WRITER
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

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-sni.XXXXXX")
PIDS=()
cleanup() {
  local i
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do stop_process "${PIDS[i]}"; done
  x_session_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$XDG_CONFIG_HOME"
x_session_start

watcher_ready() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetNameOwner string:org.kde.StatusNotifierWatcher
}
(cd "$HERE" && exec /usr/bin/python3 -m dbusmock --session --template status_notifier_watcher.py \
  -l "$WORK/watcher.log") >"$WORK/watcher.out" 2>&1 &
PIDS+=($!)
wait_until 20 "the mock StatusNotifierWatcher" watcher_ready

registered_items() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems | sed -n 's/^ *string "\(.*\)"$/\1/p'
}
has_registered_item() { [ -n "$(registered_items)" ]; }
no_visible_window() { ! has_visible_window "$1"; }
# More items registered than REGISTERED, counted before.
more_items() { (($(registered_items | wc -l) > REGISTERED)); }

VELTRANE_DRY_RUN=1 "$VELTRANE" >"$WORK/app.out" 2>"$WORK/app.err" &
APP=$!
PIDS+=("$APP")
wait_until 30 "the window" has_visible_window "$APP"
WINDOW=$(visible_window_of "$APP")
pass "the window is shown"

# Minimize: 81 x 33 at 16, 336 in the client area.
xdotool mousemove --window "$WINDOW" 56 352 click 1
check "Minimize hid the window" "the window is still shown after Minimize" \
  wait_until 10 "the window to go" no_visible_window "$APP"
if wait_until 10 "an item registered with the watcher" has_registered_item; then
  ITEM=$(registered_items | head -n 1)
  pass "a StatusNotifierItem registered: $ITEM"
else
  fail "no StatusNotifierItem registered with the watcher"
  ITEM=""
fi
no_docked_icon() { [ -z "$(docked_tray_icons)" ]; }
check "no icon docked in the X tray" "an icon docked in trayer: $(docked_tray_icons)" no_docked_icon

# The watcher stand-in keeps every item ever registered; each registration comes on a
# connection of its own, so the newest is the one on show.
# sni_call ITEM METHOD: what the panel sends for a click on the item (left: Activate, right
# without a menu of ours: ContextMenu).
sni_call() {
  # A name may carry the item's path after the bus name ("name/path"); Qt gives the name.
  dbus-send --session --print-reply --dest="${1%%/*}" /StatusNotifierItem \
    "org.kde.StatusNotifierItem.$2" int32:0 int32:0 >"$WORK/$2.out" 2>&1 ||
    fail "$2 on $1: $(cat "$WORK/$2.out")"
}

# panel_right_click ITEM: the right button as waybar handles it. A panel that finds a menu
# named on the item (its Menu property) opens that menu over com.canonical.dbusmenu: it reads
# the layout, tells the menu it is about to show and that it opened, and does not call
# ContextMenu; a menu whose layout cannot be read shows empty, and nothing else happens.
panel_right_click() {
  local name=${1%%/*} menu
  menu=$(dbus-send --session --print-reply --dest="$name" /StatusNotifierItem \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem string:Menu |
    sed -n 's/.*object path "\(.*\)"$/\1/p')
  if [ -z "$menu" ] || [ "$menu" = / ]; then
    sni_call "$1" ContextMenu
    return
  fi
  if ! dbus-send --session --print-reply --dest="$name" "$menu" com.canonical.dbusmenu.GetLayout \
    int32:0 int32:-1 array:string:label >"$WORK/layout.out" 2>&1; then
    fail "the item's menu $menu has no layout, the panel shows it empty: $(cat "$WORK/layout.out")"
    return
  fi
  grep -q 'string "label"' "$WORK/layout.out" ||
    fail "the item's menu $menu has no entry: $(cat "$WORK/layout.out")"
  dbus-send --session --print-reply --dest="$name" "$menu" com.canonical.dbusmenu.AboutToShow \
    int32:0 >/dev/null 2>&1 || true
  dbus-send --session --print-reply --dest="$name" "$menu" com.canonical.dbusmenu.Event \
    int32:0 string:opened variant:int32:0 uint32:0 >/dev/null 2>&1 || true
}

if [ -n "$ITEM" ]; then
  sni_call "$ITEM" Activate
  check "Activate on the item brought the window back" "the window stays hidden after Activate" \
    wait_until 10 "the window to come back" has_visible_window "$APP"
  REGISTERED=$(registered_items | wc -l)
  # The window manager may still be placing the window it has just mapped, and a click it
  # moves away from misses the button: a missed click is made again, a few times at most.
  minimize_again() {
    local _
    for _ in 1 2 3 4 5; do
      xdotool mousemove --window "$(visible_window_of "$APP")" 56 352 click 1
      wait_until 2 "the window to go again" no_visible_window "$APP" 2>/dev/null && return 0
    done
    return 1
  }
  if minimize_again &&
    wait_until 10 "the item again" more_items; then
    sni_call "$(registered_items | tail -n 1)" ContextMenu
    check "ContextMenu (the right button) brought the window back" \
      "the window stays hidden after ContextMenu" \
      wait_until 10 "the window to come back" has_visible_window "$APP"
  else
    fail "a second Minimize did not go to the tray"
  fi
  REGISTERED=$(registered_items | wc -l)
  if minimize_again && wait_until 10 "the item again" more_items; then
    panel_right_click "$(registered_items | tail -n 1)"
    check "a right click as waybar makes it (the item's menu opened) brought the window back" \
      "the window stays hidden after the item's menu opened" \
      wait_until 10 "the window to come back" has_visible_window "$APP"
  else
    fail "a third Minimize did not go to the tray"
  fi
fi
check "the program still runs" "the program ended" kill -0 "$APP"
stop_process "$APP"

# Started minimized: the window was never on the screen before the item's Activate.
"$SETTINGS_WRITER" "$XDG_CONFIG_HOME/veltrane/VRN20.VRN" --start-minimized
VELTRANE_DRY_RUN=1 "$VELTRANE" >"$WORK/started.out" 2>"$WORK/started.err" &
APP=$!
PIDS+=("$APP")
REGISTERED=$(registered_items | wc -l)
if wait_until 30 "an item of the minimized start" more_items; then
  check "started minimized: no window on the screen" "started minimized shows its window" \
    no_visible_window "$APP"
  sni_call "$(registered_items | tail -n 1)" Activate
  check "started minimized: Activate brought the window back" \
    "started minimized: the window stays away after Activate" \
    wait_until 10 "the window to come back" has_visible_window "$APP"
else
  fail "started minimized: no StatusNotifierItem registered"
fi
check "started minimized: the program still runs" "started minimized: the program ended" \
  kill -0 "$APP"

if ((FAILURES > 0)); then
  echo "--- stderr of the program:" >&2
  cat "$WORK/app.err" >&2 || true
  exit 1
fi
echo "all StatusNotifierItem checks passed"

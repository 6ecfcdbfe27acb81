#!/bin/sh
# in_own_home.sh COMMAND...: runs COMMAND with a home of its own in a fresh temporary folder and
# no bus that answers (a tray icon or a notice of a test never reaches the desktop of the user
# who runs it), then removes the folder. Kept short: fontconfig leaks under a home path of 86
# characters or more.
set -u
home=$(mktemp -d) || exit 1
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
  VELTRANE_LOCK_DIR="$home/lock" DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" \
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$home/no-bus"
unset XDG_RUNTIME_DIR
status=0
"$@" || status=$?
rm -rf "$home"
exit "$status"

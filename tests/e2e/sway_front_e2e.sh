#!/usr/bin/env bash
# A countdown that brings to front on a wlroots desktop: a headless sway of its own (run as an
# unprivileged user, as sway will not run as root), Qt's wayland platform, the exit request in
# dry-run mode. Another client has the focus when a due program with "...bring to front"
# starts its countdown; sway's tree must then show Veltrane's window focused or urgent.
# The program is due at the start of the next minute, so the run waits up to 80 s for it.
#
#   sway_front_e2e.sh VELTRANE SETTINGS_WRITER
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 VELTRANE SETTINGS_WRITER" >&2
  exit 2
fi
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x_session.sh
source "$HERE/x_session.sh"
# shellcheck source=e2e_checks.sh
source "$HERE/e2e_checks.sh"

for tool in sway swaymsg weston-eventdemo setpriv python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

RUN_AS=()
if [ "$(id -u)" = 0 ]; then
  # nobody: sway refuses root, and the run's files are made readable for it.
  RUN_AS=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-sway.XXXXXX")
PIDS=()
cleanup() {
  local i
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do stop_process "${PIDS[i]}"; done
  rm -rf "$WORK"
}
trap cleanup EXIT
chmod 755 "$WORK"
cp "$1" "$WORK/veltrane"
mkdir -p "$WORK/runtime" "$WORK/lock" "$WORK/config/veltrane"
cat >"$WORK/sway.config" <<EOF
output HEADLESS-1 resolution 1024x768
EOF
[ ${#RUN_AS[@]} = 0 ] || chown -R 65534:65534 "$WORK/runtime" "$WORK/lock" "$WORK/config"
chmod 700 "$WORK/runtime" "$WORK/lock"

# Due at the start of the next minute, or of the one after when that is too near to set up.
now_s=$(date +%-S)
due=$(date -d "+$((now_s < 40 ? 1 : 2)) min" +%H:%M)
"$2" "$WORK/config/veltrane/VRN20.VRN" --program 2 --days sun,mon,tue,wed,thu,fri,sat \
  --time "$due" --delay 300 --action reboot --active --front
[ ${#RUN_AS[@]} = 0 ] || chown 65534:65534 "$WORK/config/veltrane/VRN20.VRN"

# Replaces the shell it runs in: called only in the background or in a pipe, so that $! is the
# program's own pid.
as_user() {
  exec "${RUN_AS[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK" XDG_RUNTIME_DIR="$WORK/runtime" \
    XDG_CONFIG_HOME="$WORK/config" VELTRANE_LOCK_DIR="$WORK/lock" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman ${WAYLAND_DISPLAY:+WAYLAND_DISPLAY=$WAYLAND_DISPLAY} \
    ${SWAYSOCK:+SWAYSOCK=$SWAYSOCK} QT_QPA_PLATFORM=wayland VELTRANE_DRY_RUN=1 \
    TZ="${TZ:-}" "$@"
}

as_user sway -c "$WORK/sway.config" >"$WORK/sway.log" 2>&1 &
PIDS+=($!)
sway_ready() { compgen -G "$WORK/runtime/sway-ipc.*" && compgen -G "$WORK/runtime/wayland-?"; }
wait_until 20 "sway to start" sway_ready
WAYLAND_DISPLAY=$(basename "$(compgen -G "$WORK/runtime/wayland-?" | head -n 1)")
SWAYSOCK=$(compgen -G "$WORK/runtime/sway-ipc.*" | head -n 1)

# One line for each window of sway's tree: pid, focused, urgent, title.
windows() {
  as_user swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("pid"):
        print(node["pid"], node.get("focused"), node.get("urgent"), node.get("name"))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}
# state_of PID: "focused urgent title" of the process's window.
state_of() { windows | awk -v pid="$1" '$1 == pid { $1 = ""; print substr($0, 2) }'; }
is_focused() { [[ $(state_of "$1") == True* ]]; }

as_user "$WORK/veltrane" >"$WORK/veltrane.out" 2>"$WORK/veltrane.err" &
APP=$!
PIDS+=("$APP")
if ! wait_until 30 "Veltrane's window" is_focused "$APP"; then
  fail "Veltrane's window never had the focus: $(windows)"
  cat "$WORK/veltrane.err" >&2
  exit 1
fi
as_user weston-eventdemo >"$WORK/other.log" 2>&1 &
OTHER=$!
PIDS+=("$OTHER")
if ! wait_until 20 "the other client to take the focus" is_focused "$OTHER"; then
  fail "the other client never had the focus: $(windows)"
  exit 1
fi
pass "another client has the focus; Veltrane: $(state_of "$APP")"

counting_down() { [[ $(state_of "$APP") == *"Shutdown in progress"* ]]; }
if ! wait_until 90 "the countdown of the program due at $due" counting_down; then
  fail "no countdown at $due: $(state_of "$APP")"
  exit 1
fi
front() { [[ $(state_of "$APP") == True* || $(state_of "$APP") == *" True "* ]]; }
if wait_until 5 "Veltrane to come to the front" front; then
  pass "the countdown's window is focused or urgent: $(state_of "$APP")"
else
  fail "the countdown's window is neither focused nor urgent: $(state_of "$APP"); other: $(state_of "$OTHER")"
fi
check "the program still runs" "the program ended" kill -0 "$APP"

if ((FAILURES > 0)); then
  echo "--- stderr of the program:" >&2
  cat "$WORK/veltrane.err" >&2 || true
  exit 1
fi
echo "all sway checks passed"

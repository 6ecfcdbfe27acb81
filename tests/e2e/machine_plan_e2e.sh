#!/usr/bin/env bash
# The administrator's plan on one machine with two local users, each running the real program
# as themselves on one private X display, in dry-run mode. Needs root (to make the users and a
# root-owned plan); skipped otherwise.
#
#   machine_plan_e2e.sh VELTRANE SETTINGS_WRITER
#
# 1. A plan whose program 1 is due later: in each user's window a click on program 1's Monday
#    lamp changes nothing on screen, while the same click on their own program 5 lights it;
#    at the end each user's file keeps their own program 1 bytes, holds the Monday of program
#    5, and the machine's file is never written.
# 2. A plan whose program 1 is due now (power off after 2 s): both users' Veltrane fire it, with
#    XDG_CONFIG_DIRS=/nonexistent: the default place /etc/xdg is read whatever it says (in a
#    private mount namespace, the test's folder stands there).
# 3. The same plan owned by one of the users, or writable by others: ignored, and the user
#    is told why; nothing fires.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 VELTRANE SETTINGS_WRITER" >&2
  exit 2
fi
SKIP=77
if [ "$(id -u)" -ne 0 ]; then echo "skipped: needs root to make users"; exit $SKIP; fi
for tool in useradd userdel setpriv; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
VELTRANE_BUILT=$(realpath "$1")
SETTINGS_WRITER=$(realpath "$2")

# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
# shellcheck source=e2e_checks.sh
source "$(dirname "$0")/e2e_checks.sh"
# Every start sees the test's folder at /etc/xdg, never the machine's own.
if refusal=$(private_mounts_refusal) && [ -n "$refusal" ]; then
  echo "skipped: $refusal"
  exit $SKIP
fi
x_session_own_bus "$0" "$@"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-machine.XXXXXX")
# The machine's side must be root's all the way down from /: /tmp is not.
MACHINE=$(mktemp -d /run/veltrane-machine.XXXXXX)
chmod 0755 "$MACHINE"
PLAN_DIR="$MACHINE/xdg/veltrane"
PLAN="$PLAN_DIR/VRN20.VRN"
mkdir -p "$PLAN_DIR" "$MACHINE/bin"
chmod -R 0755 "$MACHINE"
cp "$VELTRANE_BUILT" "$MACHINE/bin/veltrane"
USERS=()
APP_PIDS=()

cleanup() {
  local pid user
  for pid in "${APP_PIDS[@]}"; do stop_process "$pid"; done
  x_session_stop
  for user in "${USERS[@]}"; do userdel -r "$user" >/dev/null 2>&1 || true; done
  rm -rf "$MACHINE"
  if [ "${KEEP_E2E_FOLDER:-0}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

# Two users with names of the run's own, homes of their own.
for i in 1 2; do
  user="vmp$$u$i"
  useradd --create-home --home-dir "$WORK/home-$i" --shell /bin/sh "$user"
  USERS+=("$user")
done
chmod 0711 "$WORK"

x_session_start
# Each user runs under the run's display (Xvfb has no access control without -auth).
chmod 0755 "$WORK"

TODAY=$(date +%a | tr 'A-Z' 'a-z')
# The minute to plan for "now", with time enough for the start before the minute turns.
now_minute() {
  while (($(date +%-S) > 45)); do sleep 1; done
  date +%H:%M
}

# user_settings INDEX: the user's own file, holding program 1 (Friday 08:00, reboot) and 5
# (Saturday 07:00, shut down), owner-only and theirs.
user_settings() {
  local i=$1 user=${USERS[$((i - 1))]} folder="$WORK/home-$i/.config/veltrane"
  mkdir -p "$folder"
  "$SETTINGS_WRITER" "$folder/VRN20.VRN" --program 1 --days fri --time 08:00 --action reboot \
    --active --user "own$i" --program 5 --days sat --time 07:00 --action shutdown
  chown -R "$user:$user" "$WORK/home-$i/.config"
  chmod 700 "$WORK/home-$i/.config" "$folder"
  chmod 600 "$folder/VRN20.VRN"
}

# The users' XDG_CONFIG_DIRS.
PLAN_DIRS="$MACHINE/xdg"

# start_as INDEX LOG [ARGS]: the program as that user, in its own session places; sets
# STARTED_PID.
start_as() {
  local i=$1 log=$2 user=${USERS[$((i - 1))]}
  shift 2
  local runtime="$WORK/runtime-$i"
  mkdir -p "$runtime"
  chown "$user:$user" "$runtime"
  chmod 700 "$runtime"
  # In a mount namespace of its own, the test's folder stands at /etc/xdg: the default place,
  # read whatever XDG_CONFIG_DIRS says, is the test's and not the machine's.
  (cd "$WORK/home-$i" && exec unshare -m --propagation private \
    sh -c 'mount --bind "$1" /etc/xdg && shift && exec "$@"' sh "$MACHINE/xdg" \
    setpriv --reuid="$user" --regid="$user" --init-groups \
    env -i HOME="$WORK/home-$i" USER="$user" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
    XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_DIRS="$PLAN_DIRS" QT_QPA_PLATFORM=xcb \
    DBUS_SESSION_BUS_ADDRESS=disabled: VELTRANE_DRY_RUN=1 \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" "$MACHINE/bin/veltrane" "$@") \
    >"$log.out" 2>"$log.err" &
  STARTED_PID=$!
  APP_PIDS+=("$STARTED_PID")
}

# The Monday lamp's middle in the window's client area: Panel1 (4, 4), Day(s) (4, 28), lamp
# (4, 14) and 23 x 21.
LAMP_X=23
LAMP_Y=56
lamp_picture() { import -window "$1" -crop "23x21+12+46" +repage "$2" >/dev/null 2>&1; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = 0 ]; }
click_lamp() {
  xdotool mousemove --window "$1" "$LAMP_X" "$LAMP_Y" click 1
  sleep 1.5  # the next tick stores and shows the store again
}

echo "== a plan due later: shown locked, the user's own program 5 stays theirs"
"$SETTINGS_WRITER" "$PLAN" --program 1 --days tue,thu --time 03:30 --action poweroff --active
chmod 0644 "$PLAN"
MACHINE_BEFORE=$(file_state "$PLAN")
for i in 1 2; do
  user_settings "$i"
  OWN_BEFORE[$i]=$(head -c 101 "$WORK/home-$i/.config/veltrane/VRN20.VRN" | sha256sum)
  start_as "$i" "$WORK/later-$i"
  PIDS[$i]=$STARTED_PID
done
for i in 1 2; do
  wait_until 30 "user $i's window" has_visible_window "${PIDS[$i]}"
  W=$(visible_window_of "${PIDS[$i]}")
  wait_until 10 "user $i's clock" caption_matches "$W" "$IDLE_PATTERN" || true
  xdotool windowactivate --sync "$W" >/dev/null 2>&1 || true
  lamp_picture "$W" "$WORK/lamp1-before-$i.png"
  click_lamp "$W"
  lamp_picture "$W" "$WORK/lamp1-after-$i.png"
  import -window "$W" "$WORK/program1-user$i.png" >/dev/null 2>&1 || true
  check "user $i: a click on program 1's lamp changes nothing" \
    "user $i: program 1's lamp changed on a click" \
    same_picture "$WORK/lamp1-before-$i.png" "$WORK/lamp1-after-$i.png"
  # Program 5, the user's own: Next (Panel3 (4, 264), its group (4, 2), the button (80, 14),
  # 75 x 33) four times, then the same click.
  for _ in 1 2 3 4; do xdotool mousemove --window "$W" 125 296 click 1; sleep 0.3; done
  sleep 1
  lamp_picture "$W" "$WORK/lamp5-before-$i.png"
  click_lamp "$W"
  lamp_picture "$W" "$WORK/lamp5-after-$i.png"
  if same_picture "$WORK/lamp5-before-$i.png" "$WORK/lamp5-after-$i.png"; then
    fail "user $i: the click on their own program 5's lamp did nothing"
  else
    pass "user $i: the click lights their own program 5's lamp"
  fi
done
for i in 1 2; do
  kill -TERM "${PIDS[$i]}"
  wait_for_end "${PIDS[$i]}" 20 || fail "user $i's Veltrane still runs 20 s after SIGTERM"
  SAVED="$WORK/home-$i/.config/veltrane/VRN20.VRN"
  check "user $i: their own program 1 bytes are saved untouched" \
    "user $i: program 1 bytes of their file changed" \
    [ "$(head -c 101 "$SAVED" | sha256sum)" = "${OWN_BEFORE[$i]}" ]
  # Program 5's Monday byte: offset 404 + 1.
  check "user $i: program 5 saved with Monday lit" "user $i: program 5's Monday not saved" \
    [ "$(od -An -tu1 -j 405 -N 1 "$SAVED" | tr -d ' ')" = 1 ]
  check "user $i: told nothing" "user $i was told: $(cat "$WORK/later-$i.err")" \
    [ ! -s "$WORK/later-$i.err" ]
done
check "the machine's file was never written" "the machine's file changed" \
  [ "$(file_state "$PLAN")" = "$MACHINE_BEFORE" ]

echo "== a plan due now: fired for both users, whose XDG_CONFIG_DIRS names no such folder"
PLAN_DIRS=/nonexistent
"$SETTINGS_WRITER" "$PLAN" --program 1 --days "$TODAY" --time "$(now_minute)" --delay 2 \
  --action poweroff --active
chmod 0644 "$PLAN"
for i in 1 2; do
  start_as "$i" "$WORK/now-$i"
  PIDS[$i]=$STARTED_PID
done
for i in 1 2; do
  if wait_for_end "${PIDS[$i]}" 40; then
    check "user $i: the run ended by itself" "user $i's run ended with $ENDED_STATUS" \
      [ "$ENDED_STATUS" = 0 ]
  else
    fail "user $i's Veltrane did not fire within 40 s"
  fi
  check "user $i: asked to power off" "user $i: $(cat "$WORK/now-$i.err")" \
    grep -qx 'veltrane: dry run: power off (not forced)' "$WORK/now-$i.err"
done

PLAN_DIRS="$MACHINE/xdg"

echo "== untrustworthy plans: ignored and told"
for how in owned-by-user writable-by-others; do
  "$SETTINGS_WRITER" "$PLAN" --program 1 --days "$TODAY" --time "$(now_minute)" --delay 0 \
    --action poweroff --active
  chmod 0644 "$PLAN"
  [ "$how" = owned-by-user ] && chown "${USERS[0]}" "$PLAN"
  [ "$how" = writable-by-others ] && chmod 0666 "$PLAN"
  start_as 1 "$WORK/$how"
  P=$STARTED_PID
  wait_until 30 "the window ($how)" has_visible_window "$P" || true
  # The notice comes as a box; on standard error it is there at once.
  if wait_until 10 "the notice ($how)" grep -q "machine plan" "$WORK/$how.err"; then
    pass "$how: told \"$(grep "machine plan" "$WORK/$how.err" | head -n 1)\""
  else
    fail "$how: not told; stderr: $(cat "$WORK/$how.err")"
  fi
  sleep 2
  check "$how: nothing fired" "$how: $(grep 'dry run' "$WORK/$how.err")" \
    bash -c "! grep -q 'dry run' '$WORK/$how.err'"
  stop_process "$P"
  chown root:root "$PLAN"
done

if ((FAILURES > 0)); then
  for log in "$WORK"/*.err; do
    echo "--- $log:" >&2
    cat "$log" >&2 || true
  done
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all machine plan checks passed"

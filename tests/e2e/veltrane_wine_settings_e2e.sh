#!/usr/bin/env bash
# The settings place of veltrane.exe under Wine, in the caller's prefix (WINEPREFIX and the
# rest exported, wineserver kept up; any graphics driver):
#
# 1. A settings file in %APPDATA%\Veltrane that cannot be read (held by another program
#    without sharing, or a folder under its name): the program says so once at start, in a
#    warning box that names the file, and leaves the file as it was. An old settings file
#    beside the program that cannot be read is named as well, and does not keep the user's
#    own file from being saved.
#    Nobody answers the box: "veltrane 1" counts down and asks (dry run) while it is open.
#    Nor a box about an administrators' plan that does not belong to the administrators: the
#    user's own program due now counts down and asks while it is open (with SETTINGS_WRITER).
# 2. A portable copy in a folder that takes no new file, with a settings file it may write
#    beside it: the settings go to %APPDATA%\Veltrane, where the save can land.
#
#   veltrane_wine_settings_e2e.sh BIN [SETTINGS_WRITER]
#     BIN: the Windows build's bin/ folder; SETTINGS_WRITER: the Linux build's
#     veltrane_settings_writer (without it the due program's case is skipped, and says so)
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BIN [SETTINGS_WRITER]" >&2
  exit 2
fi
BIN=$1
SETTINGS_WRITER=${2:-}
: "${WINEPREFIX:?run inside a Wine prefix}"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-wine-settings.XXXXXX")
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  chattr -i "$WORK/portable" 2>/dev/null || true
  if [ "${KEEP_E2E_FOLDER:-0}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'echo "stopped at line $LINENO" >&2' ERR

failures=0
pass() { echo "  ok: $*"; }
fail() {
  echo "  FAILED: $*"
  failures=$((failures + 1))
}

# Wine's output goes to files: a program it starts on the way may keep a pipe open for long.
appdata_windows=""
for attempt in 1 2 3; do
  wine cmd /c echo '%APPDATA%' >"$WORK/appdata" 2>/dev/null || true
  appdata_windows=$(tr -d '\r\n' <"$WORK/appdata")
  [[ $appdata_windows == [A-Za-z]:\\* ]] && break
  echo "attempt $attempt: no roaming folder from Wine (\"$appdata_windows\")" >&2
  sleep 1
done
winepath -u "$appdata_windows" >"$WORK/appdata-unix" 2>/dev/null || true
APPDATA_DIR=$(cat "$WORK/appdata-unix")
USERS_FOLDER="$APPDATA_DIR/Veltrane"
USERS_FILE="$USERS_FOLDER/VRN20.VRN"
USERS_FILE_WINDOWS="$appdata_windows\\Veltrane\\VRN20.VRN"
[ -d "$APPDATA_DIR" ] || {
  echo "no roaming folder at \"$APPDATA_DIR\"" >&2
  exit 1
}

APP="$WORK/app"
mkdir -p "$APP"
cp "$BIN/veltrane.exe" "$APP/"

# Waits for pid for at most seconds; true when it ended.
ended_within() {
  local pid=$1 seconds=$2 turn
  for ((turn = 0; turn < seconds * 10; turn++)); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Runs the program once with a box watcher; the program is closed as a user closes it once the
# watcher is done. Leaves the watcher's lines in $WORK/$1.boxes.
run_with_watcher() {
  local name=$1 watcher program
  wine "$BIN/box_watcher.exe" "Veltrane 2.0.2" 30 3 >"$WORK/$name.boxes" 2>/dev/null &
  watcher=$!
  PIDS+=("$watcher")
  (cd "$APP" && exec env VELTRANE_DRY_RUN=1 wine ./veltrane.exe) >"$WORK/$name.out" \
    2>"$WORK/$name.err" &
  program=$!
  PIDS+=("$program")
  ended_within "$watcher" 40 || kill "$watcher" 2>/dev/null || true
  # WM_CLOSE, as the window's close button sends it.
  wine taskkill /im veltrane.exe >/dev/null 2>&1 || true
  if ! ended_within "$program" 20; then
    fail "$name: the program did not end after WM_CLOSE"
    kill "$program" 2>/dev/null || true
  fi
}

# One box, saying what the pattern says (by default: the user's file cannot be read).
expect_one_notice() {
  local name=$1 pattern=${2:-"^box: The settings file .*VRN20\.VRN cannot be read"} boxes
  boxes=$(grep -c '^box:' "$WORK/$name.boxes" || true)
  if [ "$boxes" = 1 ] && grep -q "$pattern" "$WORK/$name.boxes"; then
    pass "$name: one box at start: $(grep '^box:' "$WORK/$name.boxes" | cut -c6-80)..."
  else
    fail "$name: $boxes boxes, not one naming the file: $(cat "$WORK/$name.boxes")"
  fi
}

echo "settings notice and place under Wine:"

# 1a. A folder under the settings file's name.
rm -rf "$USERS_FOLDER"
mkdir -p "$USERS_FILE"
run_with_watcher folder
expect_one_notice folder
if [ -d "$USERS_FILE" ]; then pass "folder: still a folder"; else fail "folder: replaced"; fi

# 1a'. The same start-up box left unanswered: the program run from the command line counts
# down and asks all the same, and the run ends by itself with the box still open.
wine "$BIN/box_watcher.exe" "Veltrane 2.0.2" 30 0 look >"$WORK/unanswered.boxes" 2>/dev/null &
watcher=$!
PIDS+=("$watcher")
(cd "$APP" && exec env VELTRANE_DRY_RUN=1 wine ./veltrane.exe 1) >"$WORK/unanswered.out" \
  2>"$WORK/unanswered.err" &
program=$!
PIDS+=("$program")
if ended_within "$program" 30; then
  pass "unanswered: the run ended by itself"
else
  fail "unanswered: the program waited for the box"
  kill "$program" 2>/dev/null || true
fi
ended_within "$watcher" 10 || kill "$watcher" 2>/dev/null || true
if grep -q "^box: The settings file .*VRN20\.VRN cannot be read" "$WORK/unanswered.boxes"; then
  pass "unanswered: the box was up and nobody answered it"
else
  fail "unanswered: no box seen: $(cat "$WORK/unanswered.boxes")"
fi
if grep -q '^veltrane: dry run: ' "$WORK/unanswered.err"; then
  pass "unanswered: asked: $(grep -m1 '^veltrane: dry run: ' "$WORK/unanswered.err")"
else
  fail "unanswered: nothing asked: $(cat "$WORK/unanswered.err")"
fi
if grep -q '^veltrane: The settings file .*cannot be read' "$WORK/unanswered.err"; then
  pass "unanswered: the notice is on standard error"
else
  fail "unanswered: the notice is not on standard error"
fi

# 1a''. An administrators' plan in ProgramData that is the user's own file (Wine gives every
# file to the user) is not used, and its box is left unanswered: the user's own program due
# now counts down and asks, and the run ends by itself with the box still open.
MACHINE_PLAN_DIR="$WINEPREFIX/drive_c/ProgramData/Veltrane"
if [ -z "$SETTINGS_WRITER" ]; then
  echo "  skipped: a program due now with the machine plan's box open (no SETTINGS_WRITER)"
else
  rm -rf "$USERS_FOLDER" "$MACHINE_PLAN_DIR"
  mkdir -p "$USERS_FOLDER" "$MACHINE_PLAN_DIR"
  "$SETTINGS_WRITER" "$MACHINE_PLAN_DIR/VRN20.VRN"
  # The minute planned for "now", with time enough for the start before it turns.
  while (($(date +%-S) > 45)); do sleep 1; done
  "$SETTINGS_WRITER" "$USERS_FILE" --program 1 --days "$(date +%a | tr 'A-Z' 'a-z')" \
    --time "$(date +%H:%M)" --delay 3 --action poweroff --active
  wine "$BIN/box_watcher.exe" "Veltrane 2.0.2" 30 0 look >"$WORK/untrusted.boxes" 2>/dev/null &
  watcher=$!
  PIDS+=("$watcher")
  (cd "$APP" && exec env VELTRANE_DRY_RUN=1 wine ./veltrane.exe) >"$WORK/untrusted.out" \
    2>"$WORK/untrusted.err" &
  program=$!
  PIDS+=("$program")
  if ended_within "$program" 30; then
    pass "untrusted: the run ended by itself"
  else
    fail "untrusted: the program due now waited for the box"
    kill "$program" 2>/dev/null || true
  fi
  ended_within "$watcher" 10 || kill "$watcher" 2>/dev/null || true
  if grep -q "^box: The machine plan .*VRN20\.VRN does not belong to the administrators" \
    "$WORK/untrusted.boxes"; then
    pass "untrusted: the box was up and nobody answered it"
  else
    fail "untrusted: no box seen: $(cat "$WORK/untrusted.boxes")"
  fi
  if grep -q '^veltrane: dry run: ExitWindowsEx(EWX_POWEROFF, 0) not sent' "$WORK/untrusted.err"; then
    pass "untrusted: the program due now counted down and asked"
  else
    fail "untrusted: the program due now did not ask: $(cat "$WORK/untrusted.err")"
  fi
  rm -rf "$MACHINE_PLAN_DIR"
fi

# 1b. The file held by another program without sharing.
rm -rf "$USERS_FOLDER"
mkdir -p "$USERS_FOLDER"
head -c 1281 /dev/urandom >"$USERS_FILE"
cp "$USERS_FILE" "$WORK/held.before"
wine "$BIN/file_holder.exe" "$USERS_FILE_WINDOWS" 60 >"$WORK/holder.out" 2>&1 &
holder=$!
PIDS+=("$holder")
for ((turn = 0; turn < 200; turn++)); do
  grep -q '^held' "$WORK/holder.out" 2>/dev/null && break
  sleep 0.1
done
if grep -q '^held' "$WORK/holder.out"; then
  run_with_watcher held
  expect_one_notice held
  kill "$holder" 2>/dev/null || true
  ended_within "$holder" 10 || true
  if cmp -s "$USERS_FILE" "$WORK/held.before"; then
    pass "held: the file kept its bytes"
  else
    fail "held: the file was changed"
  fi
else
  fail "held: the file could not be held: $(cat "$WORK/holder.out")"
fi

# 1c. An old settings "file" beside the program that cannot be read (a folder): the box names
# it, and the user's own file is written all the same when the program is closed.
rm -rf "$USERS_FOLDER"
mkdir "$APP/VRN20.VRN"
run_with_watcher old-folder
expect_one_notice old-folder \
  "^box: The settings of an earlier version.*app.VRN20\.VRN cannot be read"
if [ "$(stat -c %s "$USERS_FILE" 2>/dev/null)" = 1281 ]; then
  pass "old-folder: the user's own file was saved"
else
  fail "old-folder: no settings file saved in %APPDATA%\\Veltrane"
fi
rm -rf "${APP:?}/VRN20.VRN"

# 2. A portable copy whose folder takes no new file: root passes every permission, so the
# folder is made immutable. Where the file system cannot, the step is skipped, and says so.
PORTABLE="$WORK/portable"
mkdir -p "$PORTABLE"
cp "$BIN/store_probe.exe" "$PORTABLE/"
: >"$PORTABLE/VRN20.VRN"
(cd "$PORTABLE" && wine ./store_probe.exe save 5 >/dev/null 2>&1) || true
cp "$PORTABLE/VRN20.VRN" "$WORK/portable.before"
rm -rf "$USERS_FOLDER"
if [ "$(stat -c %s "$PORTABLE/VRN20.VRN")" != 1281 ]; then
  fail "portable: the writable copy did not save beside itself"
elif ! chattr +i "$PORTABLE" 2>/dev/null; then
  echo "  skipped: portable copy in a folder that takes no new file (chattr +i not supported)"
else
  (cd "$PORTABLE" && wine ./store_probe.exe save 7 >/dev/null 2>&1) || true
  if [ -f "$USERS_FILE" ] && (cd "$PORTABLE" && wine ./store_probe.exe check 7 >/dev/null 2>&1); then
    pass "portable: the save landed in %APPDATA%\\Veltrane and is loaded from there"
  else
    fail "portable: no save in %APPDATA%\\Veltrane (found: $(find "$USERS_FOLDER" 2>&1 | tr "\n" " "))"
  fi
  if cmp -s "$PORTABLE/VRN20.VRN" "$WORK/portable.before"; then
    pass "portable: the file beside the program kept its bytes"
  else
    fail "portable: the file beside the program was changed"
  fi
  chattr -i "$PORTABLE"
fi
rm -rf "$USERS_FOLDER"

# 3. The save at the close fails: the program started from a readable file, and then the file
# became read-only, or another program took hold of it.
save_fails_at_close() {
  local name=$1 reason=$2 program status
  (cd "$APP" && exec env VELTRANE_DRY_RUN=1 wine ./veltrane.exe) >"$WORK/$name.out" \
    2>"$WORK/$name.err" &
  program=$!
  PIDS+=("$program")
  sleep 3
  "$3"
  wine taskkill /im veltrane.exe >/dev/null 2>&1 || true
  status=0
  if ended_within "$program" 20; then
    wait "$program" || status=$?
  else
    status=running
    kill "$program" 2>/dev/null || true
  fi
  local told="veltrane: The settings could not be saved in $USERS_FILE_WINDOWS: $reason"
  if [ "$status" = 1 ] && grep -qF "$told" "$WORK/$name.err" &&
    cmp -s "$USERS_FILE" "$WORK/$name.before"; then
    pass "$name: status 1, the file as it was, told: $(grep -F "$told" "$WORK/$name.err" | cut -c1-140)..."
  else
    fail "$name: status $status, file $(cmp -s "$USERS_FILE" "$WORK/$name.before" && echo kept ||
      echo changed), stderr: $(tr -d '\r' <"$WORK/$name.err" | grep veltrane)"
  fi
}
fresh_file() {
  rm -rf "$USERS_FOLDER"
  mkdir -p "$USERS_FOLDER"
  head -c 1281 /dev/zero >"$USERS_FILE"
  cp "$USERS_FILE" "$WORK/$1.before"
}
make_read_only() { wine cmd /c attrib +r "$USERS_FILE_WINDOWS" >/dev/null 2>&1; }
hold_file() {
  wine "$BIN/file_holder.exe" "$USERS_FILE_WINDOWS" 30 >"$WORK/late-holder.out" 2>&1 &
  PIDS+=("$!")
  for ((turn = 0; turn < 200; turn++)); do
    grep -q '^held' "$WORK/late-holder.out" 2>/dev/null && break
    sleep 0.1
  done
}
fresh_file read-only
save_fails_at_close read-only "the file or its folder may not be written" make_read_only
wine cmd /c attrib -r "$USERS_FILE_WINDOWS" >/dev/null 2>&1 || true
fresh_file held-at-close
save_fails_at_close held-at-close "another program holds the file" hold_file
rm -rf "$USERS_FOLDER"

[ "$failures" = 0 ]

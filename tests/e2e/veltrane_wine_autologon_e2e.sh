#!/usr/bin/env bash
# The automatic logon of the 9x family through veltrane.exe itself, in the Wine prefix of the
# caller (WINEPREFIX and the rest exported, wineserver kept up; windows need no display).
# veltrane.exe is told that it runs on Windows 98 (HKCU\Software\Wine\AppDefaults), starts with
# program 3 (Reboot after no delay, automatic logon for alice) in dry-run mode, writes the two
# Winlogon values and the RunOnce "VRN" line, and ends; VRNUtil.exe, run with that line as
# Windows runs it at the next start, puts the old values back.
#
#   veltrane_wine_autologon_e2e.sh VELTRANE_EXE VRNUTIL_EXE SETTINGS_WRITER
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 VELTRANE_EXE VRNUTIL_EXE SETTINGS_WRITER" >&2
  exit 2
fi
: "${WINEPREFIX:?run inside a Wine prefix}"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-wine-logon.XXXXXX")
APP="$WORK/app"
mkdir -p "$APP"
cp "$1" "$APP/veltrane.exe"
cp "$2" "$APP/VRNUtil.exe"
SETTINGS_WRITER=$3

WINLOGON='HKLM\Software\Microsoft\Windows\CurrentVersion\Winlogon'
RUNONCE='HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce'
DEFAULTS='HKCU\Software\Wine\AppDefaults\veltrane.exe'
cleanup() {
  wine reg delete "$DEFAULTS" /f >/dev/null 2>&1 || true
  wine reg delete "$RUNONCE" /v VRN /f >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

E2E_LABEL="wine, 9x logon"
# shellcheck source=e2e_checks.sh
source "$(dirname "$0")/e2e_checks.sh"
# The value's text as `wine reg query` shows it, or <absent>.
value_of() {
  local key=$1 name=$2 line
  if ! line=$(wine reg query "$key" /v "$name" 2>/dev/null | tr -d '\r' | grep -E "^ +$name +REG_"); then
    echo "<absent>"
    return
  fi
  echo "$line" | sed -E "s/^ +$name +REG_[A-Z_]+ {4}//; s/^ +$name +REG_[A-Z_]+\$//"
}
expect_value() {
  local key=$1 name=$2 expected=$3 actual
  actual=$(value_of "$key" "$name")
  if [ "$actual" = "$expected" ]; then
    pass "$name is \"$actual\""
  else
    fail "$name is \"$actual\", not \"$expected\""
  fi
}

# A 9x machine with an old user name and no old password; a fresh prefix has no such key.
wine reg add "$DEFAULTS" /v Version /d win98 /f >/dev/null
wine reg add "$WINLOGON" /v DefaultUserName /d "old user" /f >/dev/null
wine reg delete "$WINLOGON" /v DefaultPassword /f >/dev/null 2>&1 || true
wine reg add "$RUNONCE" /f >/dev/null
wine reg delete "$RUNONCE" /v VRN /f >/dev/null 2>&1 || true

"$SETTINGS_WRITER" "$APP/VRN20.VRN" --program 3 --delay 0 --action reboot --autologon \
  --user alice --password "s3cret pw"

status=0
(cd "$APP" && VELTRANE_DRY_RUN=1 timeout 120 wine ./veltrane.exe 3) >"$WORK/run.out" \
  2>"$WORK/run.err" || status=$?
if [ "$status" = 0 ]; then pass "veltrane.exe 3 ended by itself"; else fail "veltrane.exe 3 ended with status $status"; fi
if grep -q 'dry run: ExitWindowsEx(EWX_REBOOT, 0)' "$WORK/run.err"; then
  pass "requested: $(grep 'dry run' "$WORK/run.err" | tr -d '\r')"
else
  fail "no reboot request on standard error"
fi

expect_value "$WINLOGON" DefaultUserName "alice"
expect_value "$WINLOGON" DefaultPassword "s3cret pw"
LINE="$(winepath -w "$APP" | tr -d '\r')\\VRNUtil.exe 1 0 \"old user\" xxxx"
expect_value "$RUNONCE" VRN "$LINE"

# Windows runs the RunOnce line as a command line at the next start; a batch file hands it to
# Wine's command interpreter as it stands (an argument of wine would be quoted once more).
printf '@%s\r\n' "$LINE" >"$APP/restore.cmd"
status=0
wine cmd /c "$(winepath -w "$APP/restore.cmd" | tr -d '\r')" >"$WORK/restore.out" 2>&1 || status=$?
if [ "$status" = 0 ]; then pass "VRNUtil.exe ended with status 0"; else fail "VRNUtil.exe ended with status $status: $(cat "$WORK/restore.out")"; fi
expect_value "$WINLOGON" DefaultUserName "old user"
expect_value "$WINLOGON" DefaultPassword "<absent>"

if ((FAILURES > 0)); then
  echo "--- stderr of veltrane.exe:" >&2
  cat "$WORK/run.err" >&2
  echo "$FAILURES check(s) of the 9x logon failed under Wine" >&2
  exit 1
fi
echo "the 9x automatic logon through veltrane.exe passed under Wine"

#!/usr/bin/env bash
# The installer under Wine, in the caller's prefix (WINEPREFIX and the rest exported, the
# wineserver kept up: a new server runs wineboot, which would start what the Run key names).
#
#   veltrane_wine_msi_e2e.sh VELTRANE_MSI WXS_FILE BIN_DIR ICON
#
# 1. An earlier version (the same sources built as 2.0.1), installed without the start with
#    the session (ADDLOCAL=Program): the files, the Start-menu shortcut, no Run value.
# 2. VELTRANE_MSI (2.0.2) replaces it: one Veltrane among the installed programs, version
#    2.0.2; veltrane.exe, VRNUtil.exe and VELTRANE.HLP in Program Files\Veltrane, the
#    shortcut to veltrane.exe, the Run value; its entry among the installed programs has the
#    program's icon, the size of the installed files, the install folder and the guide's link.
# 3. The installed veltrane.exe, for a user whose roaming folder has a name outside the ANSI
#    code page, saves its settings (1281 bytes) in that %APPDATA%\Veltrane at WM_CLOSE, and
#    nothing beside itself.
#    The installer makes ProgramData\Veltrane for the administrators' plan and locks it.
# 4. msiexec /x removes the files, the shortcut and the Run value, and leaves the settings
#    and an administrators' plan placed there.
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 VELTRANE_MSI WXS_FILE BIN_DIR ICON" >&2
  exit 2
fi
MSI=$(realpath "$1")
WXS=$(realpath "$2")
BIN_DIR=$(realpath "$3")
ICON=$(realpath "$4")
: "${WINEPREFIX:?run inside a Wine prefix}"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-wine-msi.XXXXXX")
E2E_LABEL=msi
# shellcheck source=e2e_checks.sh
source "$(dirname "$0")/e2e_checks.sh"

SHELL_FOLDERS='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
RUN_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# Wine turns its command lines into UTF-16 by the locale's character set.
export LC_ALL=C.UTF-8
USER_NAME='Łukasz 山田'
ROAMING="C:\\users\\$USER_NAME\\AppData\\Roaming"
ROAMING_UNIX="$WINEPREFIX/drive_c/users/$USER_NAME/AppData/Roaming"
INSTALLED="$WINEPREFIX/drive_c/Program Files/Veltrane"
USERS_SETTINGS="$ROAMING_UNIX/Veltrane/VRN20.VRN"
MACHINE_PLAN_DIR="$WINEPREFIX/drive_c/ProgramData/Veltrane"
old_roaming=""

cleanup() {
  if [ -n "$old_roaming" ]; then
    wine reg add "$SHELL_FOLDERS" /v AppData /t REG_EXPAND_SZ /d "$old_roaming" /f \
      >/dev/null 2>&1 || true
  fi
  if [ "${KEEP_E2E_FOLDER:-0}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

msiexec_run() {
  local log=$1
  shift
  wine msiexec "$@" /qn >"$WORK/$log.log" 2>&1
}
run_value() {
  wine reg query "$RUN_KEY" /v Veltrane >"$WORK/run-value.log" 2>&1 || true
  tr -d '\r' <"$WORK/run-value.log" | grep -E '^ +Veltrane +REG_SZ' |
    sed -E 's/^ +Veltrane +REG_SZ +//' || true
}
# The Start-menu shortcut: per machine it is the common Programs folder; Wine's msi puts it in
# the installing user's.
shortcut() {
  find "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" \
    "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs \
    -maxdepth 1 -name Veltrane.lnk 2>/dev/null | head -n 1
}
shortcut_targets_program() {
  local link
  link=$(shortcut)
  [ -n "$link" ] && strings "$link" | grep -qxF 'C:\Program Files\Veltrane\veltrane.exe'
}
installed_files() {
  local f
  for f in veltrane.exe VRNUtil.exe VELTRANE.HLP; do
    cmp -s "$BIN_DIR/$f" "$INSTALLED/$f" || return 1
  done
}
# DisplayVersion of every installed product called Veltrane, one a line.
installed_versions() {
  wine reg query "$UNINSTALL_KEY" /s >"$WORK/uninstall.log" 2>&1 || true
  tr -d '\r' <"$WORK/uninstall.log" | awk '
    /^HKEY_/ { if (name == "Veltrane") print version; name = ""; version = "" }
    $1 == "DisplayName" { name = $3 }
    $1 == "DisplayVersion" { version = $3 }
    END { if (name == "Veltrane") print version }'
}

# A value of the installed Veltrane's entry among the installed programs.
uninstall_value() {
  wine reg query "$UNINSTALL_KEY" /s >"$WORK/uninstall.log" 2>&1 || true
  tr -d '\r' <"$WORK/uninstall.log" | awk -v want="$1" '
    /^HKEY_/ { if (name == "Veltrane") print value; name = ""; value = "" }
    $1 == "DisplayName" { name = $3 }
    $1 == want { sub(/^ +[^ ]+ +REG_[A-Z_]+ +/, ""); value = $0 }
    END { if (name == "Veltrane") print value }'
}

echo "== msi: an earlier version without the start with the session"
# wixl takes the files' sources relative to where it runs.
(cd "$BIN_DIR" && wixl -a x64 -D Version=2.0.1 -D BinDir=. \
  -D IconFile="$(realpath --relative-to="$BIN_DIR" "$ICON")" -D EstimatedSize=1 \
  -o "$WORK/veltrane-2.0.1.msi" "$WXS")
msiexec_run earlier /i "$WORK/veltrane-2.0.1.msi" ADDLOCAL=Program
check "2.0.1 installed" "2.0.1 not installed: $(installed_versions | tr '\n' ' ')" \
  [ "$(installed_versions)" = 2.0.1 ]
check "ADDLOCAL=Program: no Run value" "Run value despite ADDLOCAL=Program: $(run_value)" \
  [ -z "$(run_value)" ]

echo "== msi: veltrane.msi replaces it"
msiexec_run install /i "$MSI"
check "one Veltrane installed, 2.0.2" "installed: $(installed_versions | tr '\n' ' ')" \
  [ "$(installed_versions)" = 2.0.2 ]
check "veltrane.exe, VRNUtil.exe and VELTRANE.HLP in Program Files\\Veltrane" \
  "the files in Program Files\\Veltrane differ from the build's: $(ls "$INSTALLED" 2>&1)" \
  installed_files
check "Start-menu shortcut to veltrane.exe: $(shortcut)" "no Start-menu shortcut to veltrane.exe" \
  shortcut_targets_program
check "Run value starts veltrane.exe with the session" "Run value: '$(run_value)'" \
  [ "$(run_value)" = '"C:\Program Files\Veltrane\veltrane.exe"' ]
check "ProgramData\\Veltrane made for the administrators' plan" "no $MACHINE_PLAN_DIR" \
  [ -d "$MACHINE_PLAN_DIR" ]
# Wine keeps no access lists, so what the installer asks of Windows is read from its tables:
# right after the folder is made, as SYSTEM, nothing inherited, Administrators and SYSTEM full
# control, Users read and run.
lock_action() {
  msiinfo export "$MSI" CustomAction | tr -d '\r' | grep -E '^LockMachinePlanFolder' |
    grep -qF '"[MACHINEPLANDIR]." /inheritance:r /grant:r *S-1-5-32-544:(OI)(CI)F *S-1-5-18:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX' &&
    msiinfo export "$MSI" InstallExecuteSequence | tr -d '\r' |
    awk '$1 == "CreateFolders" { c = $NF } $1 == "LockMachinePlanFolder" { l = $NF }
         END { exit !(c != "" && l == c + 1) }'
}
check "the installer locks the folder to the administrators right after making it" \
  "no lock of the plan's folder in the installer's tables" lock_action
# The installed files' size in KB, rounded up, as "Installed apps" shows it.
bytes=$(cat "$INSTALLED/veltrane.exe" "$INSTALLED/VRNUtil.exe" "$INSTALLED/VELTRANE.HLP" | wc -c)
kilobytes=$(((bytes + 1023) / 1024))
# name|value expected in the product's Uninstall entry, as reg query prints it
uninstall_entry=(
  'DisplayIcon|C:\Program Files\Veltrane\veltrane.exe,0'
  "EstimatedSize|$(printf '0x%x' "$kilobytes")"
  'InstallLocation|C:\Program Files\Veltrane\'
  'HelpLink|https://veltrane.org/guide/'
)
for value in "${uninstall_entry[@]}"; do
  IFS='|' read -r name expected <<<"$value"
  actual=$(uninstall_value "$name")
  check "Uninstall entry: $name $actual" "Uninstall entry: $name is '$actual', not '$expected'" \
    [ "$actual" = "$expected" ]
done

echo "== msi: the installed program saves in the user's roaming folder"
wine reg query "$SHELL_FOLDERS" /v AppData >"$WORK/appdata.log" 2>&1
old_roaming=$(tr -d '\r' <"$WORK/appdata.log" | grep -E '^ +AppData +REG_' |
  sed -E 's/^ +AppData +REG_[A-Z_]+ +//')
mkdir -p "$ROAMING_UNIX"
wine reg add "$SHELL_FOLDERS" /v AppData /t REG_EXPAND_SZ /d "$ROAMING" /f >/dev/null 2>&1
(cd "$WORK" && exec env VELTRANE_DRY_RUN=1 wine 'C:\Program Files\Veltrane\veltrane.exe') \
  >"$WORK/program.out" 2>"$WORK/program.err" &
PROGRAM=$!
# taskkill without /f sends WM_CLOSE, which the program answers by saving and ending; until its
# window is up there is nobody to send it to.
deadline=$((SECONDS + 60))
while kill -0 "$PROGRAM" 2>/dev/null && ((SECONDS < deadline)); do
  sleep 2
  wine taskkill /im veltrane.exe >>"$WORK/taskkill.log" 2>&1 || true
done
if wait_for_end "$PROGRAM" 10; then
  check "WM_CLOSE ended the installed program" "status $ENDED_STATUS" [ "$ENDED_STATUS" = 0 ]
else
  fail "the installed program still runs 70 s after WM_CLOSE"
  kill "$PROGRAM" 2>/dev/null || true
fi
check "settings saved in $ROAMING\\Veltrane, 1281 bytes" \
  "no 1281-byte settings file in $ROAMING\\Veltrane: $(ls -la "$ROAMING_UNIX" "$ROAMING_UNIX/Veltrane" 2>&1)" \
  [ "$(stat -c %s "$USERS_SETTINGS" 2>/dev/null)" = 1281 ]
check "nothing saved beside the installed program" "a settings file in Program Files\\Veltrane" \
  [ ! -e "$INSTALLED/VRN20.VRN" ]

echo "== msi: uninstall"
# An administrator's plan placed after the install.
cp "$USERS_SETTINGS" "$MACHINE_PLAN_DIR/VRN20.VRN"
msiexec_run uninstall /x "$MSI"
check "no Veltrane installed" "still installed: $(installed_versions | tr '\n' ' ')" \
  [ -z "$(installed_versions)" ]
check "Program Files\\Veltrane removed" "left behind: $(ls -A "$INSTALLED" 2>&1)" \
  [ ! -e "$INSTALLED" ]
check "shortcut removed" "shortcut left: $(shortcut)" [ -z "$(shortcut)" ]
check "Run value removed" "Run value left: $(run_value)" [ -z "$(run_value)" ]
check "the user's settings stay" "the user's settings went with the program" \
  [ "$(stat -c %s "$USERS_SETTINGS" 2>/dev/null)" = 1281 ]
check "the administrators' plan stays" "the plan in ProgramData went with the program" \
  [ "$(stat -c %s "$MACHINE_PLAN_DIR/VRN20.VRN" 2>/dev/null)" = 1281 ]
rm -rf "$MACHINE_PLAN_DIR"

if [ "$FAILURES" -gt 0 ]; then
  echo "msi: $FAILURES check(s) failed" >&2
  exit 1
fi

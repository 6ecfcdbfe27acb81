#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks what it holds and what it depends on,
# and starts the program from an unpacked copy: with a settings file only beside the
# executable (where earlier versions kept it) and a fresh home, a dry run of program 1 picks
# that plan up and saves it into the user's own folder.
#
#   debian_package_test.sh BUILD_DIR SETTINGS_WRITER
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SETTINGS_WRITER" >&2
  exit 2
fi
BUILD=$1
SETTINGS_WRITER=$2
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-package.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# shellcheck source=../e2e/e2e_checks.sh
source "$(dirname "$0")/../e2e/e2e_checks.sh"

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; exit 1; }
DEB="$WORK/out/veltrane_2.0.2_amd64.deb"
[ -f "$DEB" ] || { echo "no $DEB; cpack made: $(ls "$WORK/out")" >&2; exit 1; }
pass "cpack made $(basename "$DEB")"

# What the package holds, with the rights of each: the program and its guide in a folder of
# their own, the link in bin/, the menu entry, the icons, and the autostart entry where every
# user's session starts it (kept as the administrator's file across upgrades).
dpkg-deb -c "$DEB" |
  awk '{ path = $6; for (i = 7; i <= NF; i++) path = path " " $i; print $1 " " path }' \
    >"$WORK/contents"
for entry in \
  "-rwxr-xr-x ./usr/lib/veltrane/veltrane" \
  "-rw-r--r-- ./usr/lib/veltrane/VELTRANE.HLP" \
  "lrwxrwxrwx ./usr/bin/veltrane -> ../lib/veltrane/veltrane" \
  "-rw-r--r-- ./usr/share/applications/veltrane.desktop" \
  "-rw-r--r-- ./etc/xdg/autostart/veltrane-autostart.desktop" \
  "-rw-r--r-- ./usr/share/icons/hicolor/16x16/apps/veltrane.png" \
  "-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/veltrane.png" \
  "-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/veltrane.png"; do
  check "holds $entry" "does not hold $entry" grep -qxF -- "$entry" "$WORK/contents"
done
OUTSIDE=' \./(usr/|etc/$|etc/xdg/$|etc/xdg/autostart/)'
check "holds nothing outside /usr but the autostart entry, and no settings file" \
  "also holds: $(grep -vE "$OUTSIDE" "$WORK/contents" | grep -v ' \./$'; grep VRN20 "$WORK/contents")" \
  bash -c "! grep -vE '$OUTSIDE' '$WORK/contents' | grep -qv ' \./\$' && ! grep -q VRN20 '$WORK/contents'"

field() { dpkg-deb -f "$DEB" "$1"; }
check "package veltrane 2.0.2 for amd64" "control: $(field Package) $(field Version) $(field Architecture)" \
  [ "$(field Package) $(field Version) $(field Architecture)" = "veltrane 2.0.2 amd64" ]
DEPENDS=$(field Depends)
for library in libc6 libqt6widgets6 libqt6gui6 libqt6core6 libsystemd0; do
  check "depends on $library" "Depends lacks $library: $DEPENDS" \
    grep -qE "(^|, )$library( |,|$)" <<<"$DEPENDS"
done

dpkg-deb -x "$DEB" "$WORK/root"
dpkg-deb -e "$DEB" "$WORK/control"
check "the autostart entry is a conffile" "conffiles: $(cat "$WORK/control/conffiles" 2>&1)" \
  grep -qxF /etc/xdg/autostart/veltrane-autostart.desktop "$WORK/control/conffiles"
AUTOSTART="$WORK/root/etc/xdg/autostart/veltrane-autostart.desktop"
check "the autostart entry starts the installed program" \
  "autostart entry: $(grep -E '^(Exec|Hidden|Type)=' "$AUTOSTART" 2>&1 | tr '\n' ' ')" \
  bash -c "grep -qxF 'Exec=\"/usr/lib/veltrane/veltrane\"' '$AUTOSTART' &&
           grep -qxF Type=Application '$AUTOSTART' && ! grep -q '^Hidden=true' '$AUTOSTART'"
check "the menu entry starts the installed program" \
  "menu entry: $(grep '^Exec=' "$WORK/root/usr/share/applications/veltrane.desktop")" \
  grep -qxF 'Exec="/usr/lib/veltrane/veltrane"' "$WORK/root/usr/share/applications/veltrane.desktop"

# The unpacked copy, started through its bin/ link, as a user with a fresh home whose old plan
# lies beside the executable: program 1, no delay, power off.
PROGRAM_DIR="$WORK/root/usr/lib/veltrane"
OLD_SETTINGS="$PROGRAM_DIR/VRN20.VRN"
"$SETTINGS_WRITER" "$OLD_SETTINGS" --program 1 --delay 0 --action poweroff
OLD_STATE=$(sha256sum <"$OLD_SETTINGS")
HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR"
status=0
(cd "$WORK" && exec timeout 60 env -u XDG_CONFIG_HOME HOME="$HOME_DIR" \
  XDG_RUNTIME_DIR="$WORK" VELTRANE_LOCK_DIR="$WORK" QT_QPA_PLATFORM=offscreen VELTRANE_DRY_RUN=1 \
  "$WORK/root/usr/bin/veltrane" 1) >"$WORK/run.out" 2>"$WORK/run.err" || status=$?
check "the unpacked program ended by itself" "the unpacked program ended with status $status" \
  [ "$status" = 0 ]
check "it ran the old plan's program 1: power off" \
  "no power-off request on stderr: $(cat "$WORK/run.err")" \
  grep -qx 'veltrane: dry run: power off (not forced)' "$WORK/run.err"
SAVED="$HOME_DIR/.config/veltrane/VRN20.VRN"
check "the plan was saved in the user's folder" "no settings file at $SAVED" \
  [ "$(stat -c %s "$SAVED" 2>/dev/null)" = 1281 ]
check "the user's folders are owner-only" \
  "modes: $(stat -c '%a %n' "$HOME_DIR/.config" "$HOME_DIR/.config/veltrane" 2>&1 | tr '\n' ' ')" \
  [ "$(stat -c %a "$HOME_DIR/.config" "$HOME_DIR/.config/veltrane" | tr '\n' ' ')" = "700 700 " ]
check "the old file beside the executable is left as it was" "the old settings file changed" \
  [ "$(sha256sum <"$OLD_SETTINGS")" = "$OLD_STATE" ]

if ((FAILURES > 0)); then
  echo "--- stderr of the run:" >&2
  cat "$WORK/run.err" >&2 || true
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all package checks passed"

#!/usr/bin/env bash
# Builds the Debian package as a distribution would, from a copy of the source tree
# (dpkg-buildpackage, debian/), and judges it: lintian at error and warning level, the
# installed program's hardening, the AppStream metainfo, the desktop entries, what the package
# holds and depends on. Then the program, from an unpacked copy, answers --help and --version,
# and starts under a headless Wayland compositor (weston) on Qt's wayland platform: with a
# settings file only beside the executable (where earlier versions kept it) and a fresh home,
# a dry run of program 1 picks that plan up and saves it into the user's own folder.
#
# The package is left in OUT_DIR, when given, for the runs that install it.
#
#   debian_package_test.sh SOURCE_DIR SETTINGS_WRITER [OUT_DIR]
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 SOURCE_DIR SETTINGS_WRITER [OUT_DIR]" >&2
  exit 2
fi
SOURCE=$(realpath "$1")
SETTINGS_WRITER=$(realpath "$2")
OUT_DIR=${3:-}
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/x_session.sh
source "$HERE/../e2e/x_session.sh"
# shellcheck source=../e2e/e2e_checks.sh
source "$HERE/../e2e/e2e_checks.sh"
x_session_own_bus "$0" "$@"
for tool in dpkg-buildpackage dpkg-deb lintian hardening-check appstreamcli \
  desktop-file-validate weston; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-package.XXXXXX")
PIDS=()
cleanup() {
  local i
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do stop_process "${PIDS[i]}"; done
  if [ "${KEEP_E2E_FOLDER:-0}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

VERSION=$(sed -nE 's/^project\(Veltrane VERSION ([0-9.]+) .*/\1/p' "$SOURCE/CMakeLists.txt")
ARCH=$(dpkg --print-architecture)

# The package's own copy of the tree, without any build of it: nothing from a developer's
# build folder may end up in the package.
mkdir "$WORK/src"
tar -C "$SOURCE" --exclude=./build --exclude=./out --exclude=./.git --exclude='./obj-*' \
  --exclude=./debian/veltrane --exclude=./debian/veltrane-dbgsym --exclude=./debian/tmp \
  --exclude=./debian/.debhelper --exclude=./debian/files --exclude='./debian/*.substvars' \
  --exclude='./debian/*.log' --exclude=./debian/debhelper-build-stamp -cf - . |
  tar -C "$WORK/src" -xf -
if (cd "$WORK/src" && env -u CMAKE_BUILD_PARALLEL_LEVEL \
  DEB_BUILD_OPTIONS="nocheck parallel=2" dpkg-buildpackage -us -uc -b) >"$WORK/build.log" 2>&1; then
  pass "dpkg-buildpackage -us -uc -b"
else
  tail -n 60 "$WORK/build.log" >&2
  fail "dpkg-buildpackage failed"
  exit 1
fi
DEB="$WORK/veltrane_${VERSION}_$ARCH.deb"
CHANGES="$WORK/veltrane_${VERSION}_$ARCH.changes"
[ -f "$DEB" ] || { echo "no $DEB; made: $(ls "$WORK")" >&2; exit 1; }
if [ -n "$OUT_DIR" ]; then
  mkdir -p "$OUT_DIR"
  rm -f "$OUT_DIR"/veltrane_*.deb
  cp "$DEB" "$OUT_DIR/"
fi
# The compiler saw the flags dpkg-buildflags gives; a packager's warnings are worth reading.
check "the build had no compiler warnings" "compiler warnings: $(grep -m 5 'warning:' "$WORK/build.log")" \
  bash -c "! grep -q 'warning:' '$WORK/build.log'"

if lintian --fail-on error,warning --tag-display-limit 0 "$CHANGES" >"$WORK/lintian.log" 2>&1; then
  pass "lintian: no errors or warnings"
else
  fail "lintian: $(grep -E '^[EW]:' "$WORK/lintian.log" || cat "$WORK/lintian.log")"
fi

# What the package holds, with the rights of each: the program and its guide in a folder of
# their own, the link in bin/, the menu entry, the icons, the manual page, the metainfo, and
# the autostart entry where every user's session starts it.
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
  "-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/veltrane.png" \
  "-rw-r--r-- ./usr/share/man/man1/veltrane.1.gz" \
  "-rw-r--r-- ./usr/share/metainfo/org.veltrane.Veltrane.metainfo.xml" \
  "-rw-r--r-- ./usr/share/doc/veltrane/copyright" \
  "-rw-r--r-- ./usr/share/doc/veltrane/changelog.gz"; do
  check "holds $entry" "does not hold $entry" grep -qxF -- "$entry" "$WORK/contents"
done
OUTSIDE=' \./(usr/|etc/$|etc/xdg/$|etc/xdg/autostart/)'
check "holds nothing outside /usr but the autostart entry, and no settings file" \
  "also holds: $(grep -vE "$OUTSIDE" "$WORK/contents" | grep -v ' \./$'; grep VRN20 "$WORK/contents")" \
  bash -c "! grep -vE '$OUTSIDE' '$WORK/contents' | grep -qv ' \./\$' && ! grep -q VRN20 '$WORK/contents'"

field() { dpkg-deb -f "$DEB" "$1"; }
check "package veltrane $VERSION for $ARCH" "control: $(field Package) $(field Version) $(field Architecture)" \
  [ "$(field Package) $(field Version) $(field Architecture)" = "veltrane $VERSION $ARCH" ]
DEPENDS=$(field Depends)
for library in libc6 libqt6widgets6 libqt6gui6 libqt6core6 libsystemd0; do
  check "depends on $library" "Depends lacks $library: $DEPENDS" \
    grep -qE "(^|, )$library( |,|$)" <<<"$DEPENDS"
done
# Debian's libqt6gui6 brings only the X11 platform: without qt6-wayland the program falls back
# to XWayland on a Wayland desktop.
RECOMMENDS=$(field Recommends)
for package in qt6-wayland fonts-wine fonts-liberation2; do
  check "recommends $package" "Recommends lacks $package: $RECOMMENDS" \
    grep -qE "(^|, )$package( |,|$)" <<<"$RECOMMENDS"
done
check "a maintainer with a real mail address" "Maintainer: $(field Maintainer)" \
  bash -c "[[ '$(field Maintainer)' =~ \<[^@]+@[a-z0-9-]+\.[a-z.]+\>$ ]] && [[ '$(field Maintainer)' != *localhost* ]]"

dpkg-deb -x "$DEB" "$WORK/root"
dpkg-deb -e "$DEB" "$WORK/control"
PROGRAM="$WORK/root/usr/lib/veltrane/veltrane"
check "the autostart entry is a conffile" "conffiles: $(cat "$WORK/control/conffiles" 2>&1)" \
  grep -qxF /etc/xdg/autostart/veltrane-autostart.desktop "$WORK/control/conffiles"

# Control-flow protection cannot be had on Debian 12: its C runtime's start files lack the
# IBT/SHSTK property, and the linker marks a program only when every object has it.
if hardening-check --nocfprotection "$PROGRAM" >"$WORK/hardening.log" 2>&1; then
  pass "hardening-check: $(grep -c ': yes' "$WORK/hardening.log") features present"
else
  fail "hardening-check: $(cat "$WORK/hardening.log")"
fi
# hardening-check passes a feature it cannot judge; these must be there outright.
for feature in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
  "Read-only relocations" "Immediate binding"; do
  check "$feature: yes" "$(grep -F "$feature" "$WORK/hardening.log")" \
    grep -qE "^ $feature: yes" "$WORK/hardening.log"
done

METAINFO="$WORK/root/usr/share/metainfo/org.veltrane.Veltrane.metainfo.xml"
check "appstreamcli validate --no-net passes" "appstreamcli: $(appstreamcli validate --no-net "$METAINFO" 2>&1)" \
  bash -c "appstreamcli validate --no-net '$METAINFO' >/dev/null 2>&1"
check "the metainfo launches the menu entry" "no launchable veltrane.desktop in the metainfo" \
  grep -qF '<launchable type="desktop-id">veltrane.desktop</launchable>' "$METAINFO"
for entry in usr/share/applications/veltrane.desktop etc/xdg/autostart/veltrane-autostart.desktop; do
  check "desktop-file-validate $entry: no errors, warnings or hints" \
    "desktop-file-validate $entry: $(desktop-file-validate "$WORK/root/$entry" 2>&1)" \
    bash -c "[ -z \"\$(desktop-file-validate '$WORK/root/$entry' 2>&1)\" ]"
done
AUTOSTART="$WORK/root/etc/xdg/autostart/veltrane-autostart.desktop"
check "the autostart entry starts the installed program" \
  "autostart entry: $(grep -E '^(Exec|Hidden|Type)=' "$AUTOSTART" 2>&1 | tr '\n' ' ')" \
  bash -c "grep -qxF 'Exec=\"/usr/lib/veltrane/veltrane\"' '$AUTOSTART' &&
           grep -qxF Type=Application '$AUTOSTART' && ! grep -q '^Hidden=true' '$AUTOSTART'"
check "the menu entry starts the installed program" \
  "menu entry: $(grep '^Exec=' "$WORK/root/usr/share/applications/veltrane.desktop")" \
  grep -qxF 'Exec="/usr/lib/veltrane/veltrane"' "$WORK/root/usr/share/applications/veltrane.desktop"
for entry in usr/share/applications/veltrane.desktop etc/xdg/autostart/veltrane-autostart.desktop; do
  check "$entry is skipped once the program is gone (TryExec)" \
    "$entry: $(grep '^TryExec=' "$WORK/root/$entry" 2>&1)" \
    grep -qxF 'TryExec=/usr/lib/veltrane/veltrane' "$WORK/root/$entry"
done

if bash "$HERE/../e2e/info_request_e2e.sh" "$WORK/root/usr/bin/veltrane" "$VERSION" \
  >"$WORK/info.log" 2>&1; then
  pass "the installed program answers --help and --version"
else
  fail "the installed program's --help/--version: $(cat "$WORK/info.log")"
fi

# The unpacked copy, started through its bin/ link on Wayland, as a user with a fresh home
# whose old plan lies beside the executable: program 1, no delay, power off.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY SESSION_MANAGER XDG_CONFIG_HOME
weston --backend=headless-backend.so --socket=veltrane-package --idle-time=0 \
  >"$WORK/weston.log" 2>&1 &
PIDS+=($!)
wait_until 20 "weston's socket" test -S "$XDG_RUNTIME_DIR/veltrane-package"
OLD_SETTINGS="$WORK/root/usr/lib/veltrane/VRN20.VRN"
"$SETTINGS_WRITER" "$OLD_SETTINGS" --program 1 --delay 0 --action poweroff
OLD_STATE=$(sha256sum <"$OLD_SETTINGS")
HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR"
status=0
(cd "$WORK" && exec timeout 60 env HOME="$HOME_DIR" WAYLAND_DISPLAY=veltrane-package \
  VELTRANE_LOCK_DIR="$WORK" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client VELTRANE_DRY_RUN=1 \
  "$WORK/root/usr/bin/veltrane" 1) >"$WORK/run.out" 2>"$WORK/run.err" || status=$?
check "the unpacked program ended by itself" "the unpacked program ended with status $status" \
  [ "$status" = 0 ]
check "its window was a Wayland top-level of the compositor" \
  "no xdg_toplevel among its Wayland requests" grep -q 'xdg_toplevel@[0-9]*\.set_title(' "$WORK/run.err"
check "it ran the old plan's program 1: power off" \
  "no power-off request on stderr: $(grep -v '^\[' "$WORK/run.err" | head -n 20)" \
  grep -qx 'veltrane: dry run: power off (not forced)' "$WORK/run.err"
SAVED="$HOME_DIR/.config/veltrane/VRN20.VRN"
check "the plan was saved in the user's folder" "no settings file at $SAVED" \
  [ "$(stat -c %s "$SAVED" 2>/dev/null)" = 1281 ]
check "the user's folders are owner-only" \
  "modes: $(stat -c '%a %n' "$HOME_DIR/.config" "$HOME_DIR/.config/veltrane" 2>&1 | tr '\n' ' ')" \
  [ "$(stat -c %a "$HOME_DIR/.config" "$HOME_DIR/.config/veltrane" | tr '\n' ' ')" = "700 700 " ]
check "the old file beside the executable is left as it was" "the old settings file changed" \
  [ "$(sha256sum <"$OLD_SETTINGS")" = "$OLD_STATE" ]

echo "--- lintian:"
cat "$WORK/lintian.log"
echo "--- hardening-check:"
cat "$WORK/hardening.log"
if ((FAILURES > 0)); then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all package checks passed"

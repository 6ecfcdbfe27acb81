#!/usr/bin/env bash
# Cross-builds the Windows programs and test suites (cmake --preset windows) and runs them under
# Wine in a throwaway prefix: the shipped programs' build (no debug sections, a version
# resource), every GoogleTest suite of build/windows/bin, a settings file handed between Linux
# and Windows both ways, the program end to end, and the installer (veltrane.msi) installed,
# run and removed. A failing suite fails the script.
#   scripts/test-windows.sh [LINUX_BUILD]   LINUX_BUILD: a Linux build with tests (default
#                                           build/linux-test), for its store_probe
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build="${1:-build/linux-test}"
started=$SECONDS

# Wine maps Windows file names to the Linux ones through the locale's character set; without a
# UTF-8 locale (a minimal Debian sets no LANG at all: ASCII) the names outside ASCII that the
# suites use ("Programy Łukasza", "山田") cannot be made. C.UTF-8 comes with the C library
# itself (libc-bin), whatever locales are generated; it also keeps what the suites see the same
# whatever the caller's locale is.
if ! locale -a 2>/dev/null | grep -qixE 'c\.utf-?8'; then
  echo "the C.UTF-8 locale is missing (it comes with libc-bin): the Windows suites need a UTF-8 locale" >&2
  exit 1
fi
export LC_ALL=C.UTF-8

cmake --preset windows >/dev/null
cmake --build --preset windows --parallel 2
cmake --build --preset windows --parallel 2 --target msi
built=$SECONDS
bin="$PWD/build/windows/bin"

# A fresh prefix and home under a temp folder; Mono and Gecko cannot be downloaded here, and
# the suites need neither. Windows are made by the null graphics driver: no display needed.
work="$(mktemp -d "${TMPDIR:-/tmp}/veltrane-wine.XXXXXX")"
export WINEPREFIX="$work/prefix" HOME="$work/home" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$HOME"
# shellcheck source=wine_prefix.sh
source scripts/wine_prefix.sh
wine_prefix_new
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wine_prefix_set_dpi 96
# The desktop process started by wineboot keeps the driver it started with: start afresh.
wine_prefix_restart
prefix_ready=$SECONDS
# The layout's checks say which resolution they ran at.
export VELTRANE_TEST_DPI=96

failed=()
# skips_of LOG: "TEST: reason" for each test a GoogleTest suite skipped (GTEST_SKIP), from its
# output under Wine (with the console's carriage returns).
skips_of() {
  tr -d '\r' <"$1" | awk '
    / Skipped$/ { reason_next = 1; reason = ""; next }
    reason_next && !/^\[  SKIPPED \]/ { reason = $0; reason_next = 0; next }
    /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { print $4 ": " (reason == "" ? "(no reason given)" : reason); reason = ""; reason_next = 0 }'
}
# The shipped programs: no debug sections, a version resource (VS_VERSION_INFO with this
# version) for Explorer and the installer, and the PE header's ASLR and DEP flags.
shipped() {
  local f version
  version=$(sed -nE 's/^project\(Veltrane VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
  for f in "$bin/veltrane.exe" "$bin/VRNUtil.exe"; do
    if x86_64-w64-mingw32-objdump -h "$f" | grep -q ' \.debug'; then
      echo "$(basename "$f") carries debug sections"
      return 1
    fi
    if ! strings -el "$f" | grep -qx VS_VERSION_INFO || ! strings -el "$f" | grep -qx "$version"; then
      echo "$(basename "$f") has no version resource for $version"
      return 1
    fi
    # Loaded at a random address (anywhere in the 64-bit space), data not executable.
    local header flag
    header=$(x86_64-w64-mingw32-objdump -p "$f")
    for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
      if ! grep -qxE "[[:space:]]*$flag" <<<"$header"; then
        echo "$(basename "$f") lacks $flag in its PE header: $(grep -A4 DllCharacteristics <<<"$header")"
        return 1
      fi
    done
  done
}
if shipped; then
  echo "shipped programs: no debug sections, version resource, ASLR (high entropy) and DEP on both"
else
  failed+=(shipped_programs)
fi

for suite in "$bin"/*_test.exe; do
  name="$(basename "$suite" .exe)"
  # A suite that hangs fails instead of holding up the whole run.
  if timeout 300 wine "$suite" >"$work/$name.log" 2>&1; then
    echo "wine: $name: $(grep -E '^\[  PASSED  \]' "$work/$name.log" | tr -d '\r' || echo passed)"
    skips_of "$work/$name.log" | sed "s/^/wine: $name: skipped: /"
  else
    cat "$work/$name.log"
    echo "wine: $name: FAILED"
    failed+=("$name")
  fi
done

# The clock with a user locale other than the system's: Wine takes the system's from LC_CTYPE
# and the user's from LC_MESSAGES; the two locales are made in a folder of the run.
locales="$work/locales"
mkdir -p "$locales"
if localedef -i en_US -f UTF-8 "$locales/en_US.UTF-8" >/dev/null 2>&1 &&
  localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8" >/dev/null 2>&1 &&
  LOCPATH="$locales" LC_ALL='' LANG=en_US.UTF-8 LC_MESSAGES=de_DE.UTF-8 timeout 300 \
    wine "$bin/win32_clock_test.exe" --gtest_filter='*Locale*' >"$work/clock-locale.log" 2>&1 &&
  grep -q '^\[       OK \]' "$work/clock-locale.log"; then
  echo "wine: win32_clock_test with a German user on an English system: passed"
else
  cat "$work/clock-locale.log" 2>/dev/null || true
  echo "wine: win32_clock_test with a German user on an English system: FAILED"
  failed+=(win32_clock_test_user_locale)
fi

# The window at 144 dpi: the layout's checks again, with its places and fonts scaled.
wine_prefix_set_dpi 144
wine_prefix_restart
if VELTRANE_TEST_DPI=144 timeout 300 wine "$bin/widgets_win32_layout_test.exe" \
  >"$work/layout-144dpi.log" 2>&1; then
  echo "wine: widgets_win32_layout_test at 144 dpi: $(grep -E '^\[  PASSED  \]' "$work/layout-144dpi.log" | tr -d '\r')"
  skips_of "$work/layout-144dpi.log" | sed "s/^/wine: widgets_win32_layout_test at 144 dpi: skipped: /"
else
  cat "$work/layout-144dpi.log"
  echo "wine: widgets_win32_layout_test at 144 dpi: FAILED"
  failed+=(widgets_win32_layout_test_144dpi)
fi
wine_prefix_set_dpi 96
wine_prefix_restart

# The settings file: written on one system, loaded on the other byte for byte; the same store
# writes the same bytes on both.
cross() {
  # On Linux the settings live in the user's folder; on Windows a portable copy keeps them
  # beside itself, here in a folder whose name is outside the ANSI code page.
  local linux_dir="$work/cross-linux" windows_dir="$work/cross-windows/Programy Łukasza 山田"
  local linux_file="$work/cross-linux/config/veltrane/VRN20.VRN"
  mkdir -p "$linux_dir" "$windows_dir"
  cp "$linux_build/tests/system/store_probe" "$linux_dir/"
  cp "$bin/store_probe.exe" "$windows_dir/"
  : >"$windows_dir/VRN20.VRN"
  linux_probe() { XDG_CONFIG_HOME="$linux_dir/config" "$linux_dir/store_probe" "$@"; }
  linux_probe save 7 &&
    wine "$windows_dir/store_probe.exe" save 7 &&
    cmp "$linux_file" "$windows_dir/VRN20.VRN" &&
    linux_probe save 11 && cp "$linux_file" "$windows_dir/" &&
    wine "$windows_dir/store_probe.exe" check 11 &&
    wine "$windows_dir/store_probe.exe" save 13 && cp "$windows_dir/VRN20.VRN" "$linux_file" &&
    linux_probe check 13 &&
    [ "$(stat -c %s "$linux_file")" -eq 1281 ]
}
if cross; then
  echo "wine: settings file Linux <-> Windows: identical bytes, loaded both ways"
else
  echo "wine: settings file Linux <-> Windows: FAILED"
  failed+=(cross_file)
fi

# Where the settings go and what the user is told when they cannot be used.
if bash tests/e2e/veltrane_wine_settings_e2e.sh "$bin" \
  "$linux_build/tests/e2e/veltrane_settings_writer" >"$work/settings-e2e.log" 2>&1; then
  echo "wine: settings notice and place: passed"
  sed -nE 's/^  (ok: .*)$/  \1/p; s/^  skipped: (.*)$/wine: veltrane_wine_settings_e2e: skipped: \1/p' \
    "$work/settings-e2e.log"
else
  cat "$work/settings-e2e.log"
  echo "wine: settings notice and place: FAILED"
  failed+=(veltrane_wine_settings_e2e)
fi

# veltrane.exe as a user meets it: on a private X display, in this prefix.
e2e_started=$SECONDS
if bash tests/e2e/veltrane_wine_e2e.sh "$bin/veltrane.exe" \
  "$linux_build/tests/e2e/veltrane_settings_writer" packaging/VELTRANE.HLP; then
  echo "wine: veltrane.exe end to end: passed in $((SECONDS - e2e_started)) s"
else
  failed+=(veltrane_wine_e2e)
fi
if bash tests/e2e/veltrane_wine_autologon_e2e.sh "$bin/veltrane.exe" "$bin/VRNUtil.exe" \
  "$linux_build/tests/e2e/veltrane_settings_writer"; then
  echo "wine: veltrane.exe 9x automatic logon: passed"
else
  failed+=(veltrane_wine_autologon_e2e)
fi
# Two starts within one minute (a log off with an automatic logon): the due program acts once.
if bash tests/e2e/run_once_per_minute_e2e.sh "$bin/veltrane.exe" \
  "$linux_build/tests/e2e/veltrane_settings_writer" >"$work/minute-e2e.log" 2>&1; then
  echo "wine: a due program once for its minute, across starts: passed"
else
  cat "$work/minute-e2e.log"
  failed+=(run_once_per_minute_wine_e2e)
fi

# The installer: installs, runs with the settings in the user's roaming folder, uninstalls.
if bash tests/e2e/veltrane_wine_msi_e2e.sh build/windows/veltrane.msi packaging/windows/veltrane.wxs \
  "$bin" build/windows/src/app/veltrane.ico >"$work/msi.log" 2>&1; then
  echo "wine: veltrane.msi install, run, upgrade, uninstall: passed"
else
  cat "$work/msi.log"
  echo "wine: veltrane.msi: FAILED"
  failed+=(veltrane_wine_msi_e2e)
fi

echo "Windows part: build $((built - started)) s, prefix $((prefix_ready - built)) s," \
  "suites $((SECONDS - prefix_ready)) s, total $((SECONDS - started)) s"
if [ "${#failed[@]}" -gt 0 ]; then
  echo "Windows suites failed: ${failed[*]}"
  exit 1
fi

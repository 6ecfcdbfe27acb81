#!/usr/bin/env bash
# The program started where no window can be shown: without any display named, and with an
# X display named that does not answer. Each time one line says what is missing and how to
# try anyway, the status is 1 (no abort, no core dump), and nothing is saved.
#
#   no_display_e2e.sh VELTRANE
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 VELTRANE" >&2
  exit 2
fi
VELTRANE=$1
# shellcheck source=e2e_checks.sh
source "$(dirname "$0")/e2e_checks.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-nodisplay.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -m 700 "$WORK/runtime"

TRY_ANYWAY="; to try it anyway: QT_QPA_PLATFORM=offscreen VELTRANE_DRY_RUN=1 $VELTRANE"
# case name | DISPLAY ("-" unset) | the line expected on stderr, as an extended regular expression
while IFS='|' read -r name display expected; do
  status=0
  vars=(XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime" VELTRANE_DRY_RUN=1)
  [ "$display" = - ] || vars+=("DISPLAY=$display")
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DISPLAY "${vars[@]}" "$VELTRANE" 1 \
    >"$WORK/out" 2>"$WORK/err" || status=$?
  lines=$(wc -l <"$WORK/err")
  line=$(head -n 1 "$WORK/err")
  if [ "$status" = 1 ] && [ "$lines" = 1 ] && [[ $line =~ $expected ]] && [[ $line == *"$TRY_ANYWAY" ]]; then
    pass "$name: status 1, \"$line\""
  else
    fail "$name: status $status, $lines line(s) on stderr: $(cat "$WORK/err")"
  fi
done <<'CASES'
no display named|-|^veltrane: no display to show the window on \(neither DISPLAY nor WAYLAND_DISPLAY is set\)
an X display that does not answer|:9873|^veltrane: no display to show the window on \(Qt: could not connect to display :9873\)
CASES
check "nothing was saved" "a settings folder was made: $(find "$WORK/config" 2>&1)" \
  [ ! -e "$WORK/config" ]

((FAILURES == 0)) || exit 1
echo "all no-display checks passed"

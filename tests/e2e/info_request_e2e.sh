#!/usr/bin/env bash
# The two questions a user asks a command: veltrane --help and --version answer on standard
# output with status 0, where no display is named, and leave no trace: no settings folder, no
# instance marker, nothing on standard error. An answer that cannot be written is status 1.
#
#   info_request_e2e.sh VELTRANE VERSION
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 VELTRANE VERSION" >&2
  exit 2
fi
VELTRANE=$1
VERSION=$2
# shellcheck source=e2e_checks.sh
source "$(dirname "$0")/e2e_checks.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-info.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# case name | arguments | first and last line of standard output, as extended regular
# expressions (the whole answer came out)
while IFS='|' read -r name args expected expected_last; do
  rm -rf "$WORK/home" "$WORK/runtime"
  mkdir -p "$WORK/home"
  mkdir -m 700 "$WORK/runtime"
  status=0
  # shellcheck disable=SC2086 # the arguments are split on purpose
  (cd "$WORK/home" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    -u XDG_CONFIG_HOME HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime" VELTRANE_DRY_RUN=1 \
    timeout 20 "$VELTRANE" $args) >"$WORK/out" 2>"$WORK/err" || status=$?
  first=$(head -n 1 "$WORK/out")
  last=$(tail -n 1 "$WORK/out")
  left=$(find "$WORK/home" "$WORK/runtime" -mindepth 1 | sed "s|^$WORK/||")
  if [ "$status" = 0 ] && [[ $first =~ $expected ]] && [[ $last =~ $expected_last ]] &&
    [ ! -s "$WORK/err" ] && [ -z "$left" ]; then
    pass "$name: status 0, \"$first\" ... \"$last\", nothing left behind"
  else
    fail "$name: status $status, stdout: $(head -c 300 "$WORK/out"); stderr: $(head -c 300 "$WORK/err"); left behind: $left"
  fi
done <<CASES
--version|--version|^veltrane ${VERSION//./\\.}\$|^veltrane ${VERSION//./\\.}\$
--help|--help|^Usage: veltrane \[PROGRAM\]\$|^See veltrane\(1\)
--help after a program number|3 --help|^Usage: veltrane \[PROGRAM\]\$|^See veltrane\(1\)
the first question decides|--version --help|^veltrane ${VERSION//./\\.}\$|^veltrane ${VERSION//./\\.}\$
CASES

# The answer to a full disk: not a silent success.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$WORK/home" "$VELTRANE" --version >/dev/full 2>/dev/null ||
  status=$?
check "--version to a full disk: status 1" "--version to a full disk: status $status" [ "$status" = 1 ]

((FAILURES == 0)) || exit 1
echo "all --help/--version checks passed"

#!/usr/bin/env bash
# Installs what the tests need, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test suite (the Debian package among them); then the Windows build's suites
# under Wine; then builds the fuzzers with clang and runs each for a minute; last, the program
# in Release with GCC and with clang, where any warning fails the build.
#
# Every part runs, also after one before it failed; a part that needs another's build (the
# suites need their build) is reported as not run when that build failed. One summary at the
# end says which parts passed, which failed and which tests were skipped (and why); the status
# is 1 when any part failed or did not run.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
# Python's caches stay out of the source tree (the end-to-end runs import from tests/e2e).
export PYTHONDONTWRITEBYTECODE=1

started=$SECONDS
summary=()
any_failed=0

# part NAME COMMAND...: runs one part and keeps its verdict and time for the summary; returns
# the part's status.
part() {
  local name=$1 part_started=$SECONDS status=0
  shift
  echo
  echo "==== $name"
  "$@" || status=$?
  local took=$((SECONDS - part_started))
  if [ "$status" -eq 0 ]; then
    summary+=("$(printf 'passed   %6s  %s' "$(duration "$took")" "$name")")
  else
    summary+=("$(printf 'FAILED   %6s  %s (status %s)' "$(duration "$took")" "$name" "$status")")
    any_failed=1
  fi
  return "$status"
}
# not_run NAME WHY: a part left out because what it needs failed.
not_run() {
  summary+=("$(printf 'NOT RUN  %6s  %s: %s' "" "$1" "$2")")
  any_failed=1
}
# note TEXT: a line under the part above it in the summary.
note() { summary+=("                 $1"); }
duration() { if [ "$1" -ge 60 ]; then echo "$(($1 / 60))m$(printf '%02d' $(($1 % 60)))s"; else echo "$1s"; fi; }

# ctest_part NAME PRESET: runs the preset's tests, its output kept beside its build; the tests
# that failed and those that were skipped (with the reason each gave) go into the summary.
ctest_part() {
  local name=$1 preset=$2 dir=build/$2 status=0
  part "$name" ctest_logged "$preset" || status=$?
  local list
  list=$(sed -n '/^The following tests FAILED:/,/^$/p' "$dir/ctest-output.log" |
    sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \((.*)\)$/\1 (\2)/p')
  [ -z "$list" ] || note "failed: $(paste -sd ',' <<<"$list" | sed 's/,/, /g')"
  local name_skipped reason
  while IFS= read -r name_skipped; do
    [ -n "$name_skipped" ] || continue
    reason=$(skip_reason "$dir" "$name_skipped")
    reason=${reason#skipped: }
    note "skipped: $name_skipped: ${reason:-(no reason given)}"
  done < <(sed -n '/^The following tests did not run:/,/^$/p' "$dir/ctest-output.log" |
    sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p')
  return "$status"
}
ctest_logged() { logged "build/$1/ctest-output.log" ctest --preset "$1"; }
# logged LOG COMMAND...: COMMAND's output shown and kept in LOG; COMMAND's status.
logged() {
  local log=$1
  shift
  "$@" 2>&1 | tee "$log"
}
# skip_reason BUILD TEST: the line in which TEST said why it skipped ("skipped: ..." of a
# script, the message after GoogleTest's "Skipped"), from ctest's log of the run.
skip_reason() {
  awk -v test="$2" '
    /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, ": ") + 2); output = 0; next }
    current != test { next }
    /^Output:$/ { output = 1; getline; next }
    /^<end of output>$/ { output = 0 }
    output && after_gtest { print; exit }
    output && /: Skipped$/ { after_gtest = 1; next }
    output && /^skipped: / { print; exit }
  ' "$1/Testing/Temporary/LastTest.log"
}

part "Packages the tests need (scripts/install-deps.sh test)" bash scripts/install-deps.sh test

if part "Linux build (preset linux-test: ASan, UBSan)" \
  bash -c 'cmake --preset linux-test && cmake --build --preset linux-test'; then
  linux_built=1
  ctest_part "Linux suites, end-to-end runs and the Debian package (ctest linux-test)" linux-test
else
  linux_built=0
  not_run "Linux suites (ctest linux-test)" "the Linux build failed"
fi

# Its own build; the settings file handed between the two systems and the end-to-end runs use
# programs of the Linux build.
mkdir -p build
part "Windows build, suites and end-to-end runs under Wine (scripts/test-windows.sh)" \
  logged build/test-windows-output.log bash scripts/test-windows.sh build/linux-test
[ "$linux_built" = 1 ] || note "the Linux build failed: the checks that use its programs failed with it"
while IFS= read -r line; do note "$line"; done < <(
  sed -nE 's/^Windows suites (failed: .*)$/\1/p; s/^wine: (.*): skipped: (.*)$/skipped under Wine: \1: \2/p' \
    build/test-windows-output.log)

if part "Fuzzers' build (preset fuzz, clang)" bash -c 'cmake --preset fuzz && cmake --build --preset fuzz'; then
  ctest_part "Fuzzers, a minute each (ctest fuzz)" fuzz
else
  not_run "Fuzzers (ctest fuzz)" "their build failed"
fi

part "Release build with GCC (preset release-gcc)" \
  bash -c 'cmake --preset release-gcc && cmake --build --preset release-gcc'
part "Release build with clang (preset release-clang)" \
  bash -c 'cmake --preset release-clang && cmake --build --preset release-clang'

echo
echo "==== Summary ($(duration $((SECONDS - started))) in all)"
printf '%s\n' "${summary[@]}"
if [ "$any_failed" -ne 0 ]; then
  echo "test.sh: some parts failed or did not run"
  exit 1
fi
echo "test.sh: every part passed"

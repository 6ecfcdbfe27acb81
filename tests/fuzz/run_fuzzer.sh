#!/usr/bin/env bash
# Runs one fuzzer for a bounded time, starting from its committed seed corpus. New inputs go to
# a temporary folder, never into the repository; an input that fails is kept in the build
# folder (fuzz-artifacts/) and the run fails.
#
#   run_fuzzer.sh FUZZER SEED_CORPUS SECONDS
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 FUZZER SEED_CORPUS SECONDS" >&2
  exit 2
fi
FUZZER=$1
SEEDS=$2
SECONDS_TO_RUN=$3

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-fuzz.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
ARTIFACTS="$(dirname "$FUZZER")/fuzz-artifacts"
mkdir -p "$ARTIFACTS"

"$FUZZER" -max_total_time="$SECONDS_TO_RUN" -max_len=2048 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$ARTIFACTS/$(basename "$FUZZER")-" "$WORK" "$SEEDS"

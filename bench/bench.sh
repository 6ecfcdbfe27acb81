#!/usr/bin/env bash
# Measures what Veltrane costs while it waits, beside KShutdown and a minimal Qt6 floor.
#
#   bash bench/bench.sh [RUNS] [WINDOW_SECONDS] [CONFIGS]
#       defaults: 5 runs, a 60-second idle window, every configuration (see measure.py --configs)
#
# A quick check that everything works: bash bench/bench.sh 1 10. Results: build/bench/results.json
# (every run) and build/bench/table.md (medians, ratios, targets).
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS="${1:-5}"
WINDOW="${2:-60}"
CONFIGS="${3:-}"
OUT=build/bench

bash scripts/install-deps.sh bench
cmake --preset linux >/dev/null
cmake --build --preset linux
cmake -S bench -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$OUT" --target bench_map_waiter bench_floor bench_headless_ticks \
  bench_settings_writer
# The Windows build and a floor built the same way (MinGW-w64, static, -O2), run under Wine.
cmake --preset windows >/dev/null
cmake --build --preset windows --target veltrane
x86_64-w64-mingw32-gcc-posix -O2 -Wall -Wextra -Werror -static -mwindows bench/floor_win32.c \
  -o "$OUT/bench_floor_win32.exe"
# One prefix for the bench, copied into each run's HOME.
rm -rf "$OUT/wine-prefix"
(
  export WINEPREFIX="$PWD/$OUT/wine-prefix" WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY
  # shellcheck source=../scripts/wine_prefix.sh
  source scripts/wine_prefix.sh
  wine_prefix_new
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
)

# One program planned for tomorrow's weekday at 22:30, so the idle run never sees it due; the
# countdown run starts it from the command line with its two-hour delay.
tomorrow="$(LC_ALL=C date -d tomorrow +%a | tr '[:upper:]' '[:lower:]')"
"$OUT/bench_settings_writer" "$OUT/VRN20.VRN" --program 1 --days "$tomorrow" --time 22:30 \
  --delay 7200 --action shutdown --active
# The same with Start minimized: the runs in the tray.
"$OUT/bench_settings_writer" "$OUT/VRN20-tray.VRN" --program 1 --days "$tomorrow" --time 22:30 \
  --delay 7200 --action shutdown --active --start-minimized

python3 bench/measure.py --runs "$RUNS" --window "$WINDOW" --tools "$OUT" \
  --veltrane build/linux/src/app/veltrane --settings "$OUT/VRN20.VRN" \
  --settings-tray "$OUT/VRN20-tray.VRN" --veltrane-exe build/windows/bin/veltrane.exe \
  --wine-prefix "$OUT/wine-prefix" ${CONFIGS:+--configs "$CONFIGS"} --out "$OUT/results.json"

# Instructions per idle tick of the headless loop: the difference between two run lengths.
collected() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$OUT/bench_headless_ticks" "$1" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
short=$(collected 100)
long=$(collected 1100)
echo "{\"short_ticks\": 100, \"short\": $short, \"long_ticks\": 1100, \"long\": $long}" \
  >"$OUT/callgrind.json"

python3 bench/report.py --results "$OUT/results.json" --callgrind "$OUT/callgrind.json" \
  --window "$WINDOW" | tee "$OUT/table.md"

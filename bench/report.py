#!/usr/bin/env python3
"""Turns the bench's results into the Markdown table of bench/README.md: medians per program
and mode, the ratios Veltrane/peer and Veltrane/floor, and each target met or missed."""
import argparse
import collections
import json
import os
import platform
import statistics
import subprocess
import time

# Every configuration the bench knows, in the table's order; only those measured are shown.
KNOWN = [(("veltrane", "idle"), "Veltrane idle"),
         (("veltrane", "countdown"), "Veltrane counting down"),
         (("veltrane", "tray"), "Veltrane in the tray"),
         (("kshutdown", "idle"), "KShutdown idle"),
         (("kshutdown", "countdown"), "KShutdown counting down"),
         (("kshutdown", "tray"), "KShutdown in its tray"),
         (("floor", "all"), "floor, all controls"),
         (("floor", "title"), "floor, title only"),
         (("wine-veltrane", "idle"), "veltrane.exe (Wine) idle"),
         (("wine-veltrane", "tray"), "veltrane.exe (Wine) in the tray"),
         (("wine-floor", "title"), "Win32 floor (Wine), title only")]
ROWS = [("mapped_ms", "exec to window mapped (ms)", 0),
        ("cpu_to_map_ms", "CPU time until mapped, all threads (ms)", 0),
        ("rss_kib", "RSS after 10 s (MiB)", 1),
        ("pss_kib", "PSS after 10 s (MiB)", 1),
        ("helper_pss_kib", "of which helpers' PSS (MiB)", 1),
        ("private_kib", "private memory after 10 s (MiB)", 1),
        ("cpu_ms_per_min", "CPU, all threads, schedstat (ms per minute)", 1),
        ("stat_cpu_ms_per_min", "CPU, all threads, utime+stime (ms per minute)", 0),
        ("switches_per_s", "context switches, all threads (per s)", 1),
        ("main_switches_per_s", "context switches, main thread (per tick)", 2),
        ("main_wakeups_per_s", "wake-ups (voluntary switches), main thread (per tick)", 2),
        ("main_wakeups_per_min", "wake-ups (voluntary switches), main thread (per minute)", 1),
        ("xserver_ms_per_min", "X server CPU, schedstat (ms per minute)", 1),
        ("paints_per_s", "paint events (per idle tick)", 2),
        ("threads", "threads", 0)]


def medians(results):
    grouped = collections.defaultdict(list)
    for r in results:
        if "error" not in r:
            grouped[(r["program"], r["mode"])].append(r)
    table = {}
    for key, runs in grouped.items():
        row = {"runs": len(runs)}
        for name, _, _ in ROWS:
            values = [r[name] for r in runs if r.get(name) is not None]
            if values:
                value = statistics.median(values)
                row[name] = value / 1024.0 if name.endswith("_kib") else value
        row["thread_names"] = runs[0].get("thread_names", [])
        row["processes"] = runs[0].get("processes", [])
        table[key] = row
    return table


def machine_line():
    model = "?"
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    memory = int(open("/proc/meminfo").readline().split()[1]) / 1024 / 1024
    debian = open("/etc/debian_version").read().strip()
    load = os.getloadavg()
    return (f"{os.cpu_count()} cores ({model}), {memory:.0f} GiB, Debian {debian}, "
            f"kernel {platform.release()}; load average {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} "
            f"when the table was made; {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}")


def fmt(value, digits):
    if value is None:
        return "–"
    return f"{value:.{digits}f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", required=True)
    parser.add_argument("--callgrind", required=True)
    parser.add_argument("--window", type=float, required=True)
    args = parser.parse_args()
    results = json.load(open(args.results))
    cg = json.load(open(args.callgrind))
    table = medians(results)
    get = lambda key, name: table.get(key, {}).get(name)
    COLUMNS = [c for c, _ in KNOWN if c in table]
    HEADINGS = [h for c, h in KNOWN if c in table]

    runs = ", ".join(f"{h} {table.get(c, {}).get('runs', 0)}" for c, h in zip(COLUMNS, HEADINGS))
    print(f"Machine: {machine_line()}.\n")
    print(f"Runs (interleaved, medians): {runs}; idle window {args.window:.0f} s.\n")
    print("| measure | " + " | ".join(HEADINGS) + " |")
    print("|---|" + "---:|" * len(HEADINGS))
    for name, heading, digits in ROWS:
        cells = [fmt(get(c, name), digits) for c in COLUMNS]
        print(f"| {heading} | " + " | ".join(cells) + " |")
    pairs = [("Veltrane idle / KShutdown idle", ("veltrane", "idle"), ("kshutdown", "idle")),
             ("Veltrane counting down / KShutdown counting down", ("veltrane", "countdown"),
              ("kshutdown", "countdown")),
             ("Veltrane idle / KShutdown counting down", ("veltrane", "idle"),
              ("kshutdown", "countdown")),
             ("Veltrane idle / floor, all controls", ("veltrane", "idle"), ("floor", "all")),
             ("Veltrane idle / floor, title only", ("veltrane", "idle"), ("floor", "title")),
             ("Veltrane in the tray / KShutdown in its tray", ("veltrane", "tray"),
              ("kshutdown", "tray")),
             ("veltrane.exe idle / Win32 floor", ("wine-veltrane", "idle"), ("wine-floor", "title")),
             ("veltrane.exe in the tray / Win32 floor", ("wine-veltrane", "tray"),
              ("wine-floor", "title"))]
    pairs = [p for p in pairs if p[1] in table and p[2] in table]
    print("\n| ratio | " + " | ".join(heading.split(" (")[0] for name, heading, _ in ROWS
                                      if name not in ("helper_pss_kib", "paints_per_s", "main_wakeups_per_min")) + " |")
    print("|---|" + "---:|" * (len(ROWS) - 3))
    for text, a, b in pairs:
        cells = []
        for name, _, _ in ROWS:
            if name in ("helper_pss_kib", "paints_per_s", "main_wakeups_per_min"):
                continue
            x, y = get(a, name), get(b, name)
            cells.append(fmt(x / y, 2) if x is not None and y else "–")
        print(f"| {text} | " + " | ".join(cells) + " |")
    per_tick = (cg["long"] - cg["short"]) / (cg["long_ticks"] - cg["short_ticks"])
    print(f"\nHeadless loop under callgrind: {per_tick:.0f} instructions per idle tick "
          f"(({cg['long']} − {cg['short']}) / ({cg['long_ticks']} − {cg['short_ticks']}) ticks).\n")
    for c, h in zip(COLUMNS, HEADINGS):
        if c in table:
            print(f"- {h}: processes {', '.join(table[c]['processes'])}; "
                  f"threads {', '.join(table[c]['thread_names'])}")

    def ratio(a, b):
        return a / b if a is not None and b not in (None, 0) else None

    # Up to its first tick the floor is the same program in both modes: its start and its
    # memory are the median of all its runs.
    def floor_median(name):
        values = [r[name] for r in results if r["program"] == "floor" and "error" not in r
                  and r.get(name) is not None and r[name] >= 0]
        return statistics.median(values) if values else None

    floor_start = floor_median("mapped_ms")
    floor_cpu_to_map = floor_median("cpu_to_map_ms")
    floor_pss = floor_median("pss_kib")
    floor_pss = floor_pss / 1024.0 if floor_pss is not None else None
    v_idle = ("veltrane", "idle")
    checks = [
        ("start ≤ 0.15× KShutdown", ratio(get(v_idle, "mapped_ms"),
                                          get(("kshutdown", "idle"), "mapped_ms")), 0.15),
        ("start ≤ 1.0× the floor", ratio(get(v_idle, "mapped_ms"), floor_start), 1.0),
        ("CPU until mapped ≤ 1.0× the floor's (less disturbed by load)",
         ratio(get(v_idle, "cpu_to_map_ms"), floor_cpu_to_map), 1.0),
        ("start counting down ≤ 0.15× KShutdown counting down",
         ratio(get(("veltrane", "countdown"), "mapped_ms"),
               get(("kshutdown", "countdown"), "mapped_ms")), 0.15),
        ("PSS ≤ 0.40× KShutdown", ratio(get(v_idle, "pss_kib"),
                                        get(("kshutdown", "idle"), "pss_kib")), 0.40),
        ("PSS ≤ 1.03× the floor", ratio(get(v_idle, "pss_kib"), floor_pss), 1.03),
        ("CPU, clock ticking ≤ 0.40× KShutdown counting down",
         ratio(get(v_idle, "cpu_ms_per_min"), get(("kshutdown", "countdown"), "cpu_ms_per_min")),
         0.40),
        ("CPU, clock ticking ≤ 1.0× the floor setting its title",
         ratio(get(v_idle, "cpu_ms_per_min"), get(("floor", "title"), "cpu_ms_per_min")), 1.0),
        ("main-thread wake-ups per tick ≤ 2 (idle)", get(v_idle, "main_wakeups_per_s"), 2.0),
        ("main-thread wake-ups per tick ≤ 2 (counting down)",
         get(("veltrane", "countdown"), "main_wakeups_per_s"), 2.0),
        ("threads ≤ the floor's", ratio(get(v_idle, "threads"), get(("floor", "title"), "threads")),
         1.0),
        ("paints per idle tick = 0", get(v_idle, "paints_per_s"), 0.0),
        ("paints per counting-down tick = 0", get(("veltrane", "countdown"), "paints_per_s"),
         0.0),
        ("in the tray: main-thread wake-ups per minute ≤ 1",
         get(("veltrane", "tray"), "main_wakeups_per_min"), 1.0),
        ("in the tray: CPU ≤ 1.0× KShutdown's in its tray",
         ratio(get(("veltrane", "tray"), "cpu_ms_per_min"),
               get(("kshutdown", "tray"), "cpu_ms_per_min")), 1.0),
        ("in the tray: X server CPU (ms per minute) ≈ 0",
         get(("veltrane", "tray"), "xserver_ms_per_min"), 0.5),
        ("shown, idle: CPU ≤ 0.9× the floor setting its title",
         ratio(get(v_idle, "cpu_ms_per_min"), get(("floor", "title"), "cpu_ms_per_min")), 0.9),
        ("veltrane.exe in the tray: main-thread wake-ups per minute ≤ 1",
         get(("wine-veltrane", "tray"), "main_wakeups_per_min"), 1.0),
    ]
    checks = [c for c in checks if c[1] is not None]
    print("\n| target | figure | limit | |")
    print("|---|---:|---:|---|")
    for text, value, limit in checks:
        verdict = "–" if value is None else ("met" if value <= limit + 1e-9 else "MISSED")
        print(f"| {text} | {fmt(value, 3)} | {limit:.2f} | {verdict} |")


if __name__ == "__main__":
    main()

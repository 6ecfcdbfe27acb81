#!/usr/bin/env python3
"""Runs Veltrane, the peer (KShutdown) and the floor in turn on one Xvfb and measures each run.

Each run gets a fresh session bus (dbus-run-session), HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR,
and no window manager. Per run: exec to the first MapNotify of the program's own top-level
window (the map waiter); RSS and PSS (smaps_rollup) 10 s after the exec, summed over the
program's processes and what its session bus started for it; then, over the idle window, CPU
time of all threads (utime + stime), context switches of all threads and of the main thread,
the X server's CPU time, and the paint events the program logs (VELTRANE_COUNT_PAINTS=1).
Results go to a JSON file and a Markdown table (medians and ratios).
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")
SETTLE_S = 10.0  # the memory reading and the start of the idle window, after the exec
TRAY_MAP_TIMEOUT_MS = 5000


def read(path):
    with open(path) as f:
        return f.read()


def children(pid):
    found = []
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            text = read(f"/proc/{pid}/task/{tid}/children").split()
            found += [int(c) for c in text]
    except OSError:
        pass
    return found


def tree(pid):
    """pid and all its descendants."""
    result, todo = [], [pid]
    while todo:
        p = todo.pop()
        if os.path.isdir(f"/proc/{p}"):
            result.append(p)
            todo += children(p)
    return result


def cpu_ms(pid):
    """utime + stime of the whole thread group, in milliseconds."""
    try:
        fields = read(f"/proc/{pid}/stat").rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) * 1000.0 / CLK_TCK


def run_ns(pid):
    """Time on the CPU of every live thread (schedstat, nanoseconds): finer than the 10 ms
    steps of utime and stime, which a minute of a mostly sleeping program barely moves."""
    total = 0
    for tid in threads(pid):
        try:
            total += int(read(f"/proc/{pid}/task/{tid}/schedstat").split()[0])
        except OSError:
            pass
    return total


def switches(pid, tid, kinds=("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
    """Context switches of one thread; the voluntary ones alone are its wake-ups (each ends a
    sleep), the others are preemptions, which a loaded machine adds."""
    try:
        text = read(f"/proc/{pid}/task/{tid}/status")
    except OSError:
        return 0
    total = 0
    for line in text.splitlines():
        if line.startswith(kinds):
            total += int(line.split()[1])
    return total


def threads(pid):
    try:
        return sorted(int(t) for t in os.listdir(f"/proc/{pid}/task"))
    except OSError:
        return []


def thread_names(pid):
    names = []
    for tid in threads(pid):
        try:
            names.append(read(f"/proc/{pid}/task/{tid}/comm").strip())
        except OSError:
            pass
    return names


def memory_kib(pid):
    values = {"Rss": 0, "Pss": 0, "Private_Clean": 0, "Private_Dirty": 0}
    try:
        for line in read(f"/proc/{pid}/smaps_rollup").splitlines():
            key = line.split(":")[0]
            if key in values:
                values[key] = int(line.split()[1])
    except OSError:
        pass
    return values


def with_home(home):
    """Processes whose environment holds this HOME: everything one run started."""
    wanted = b"HOME=" + home.encode() + b"\0"
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if wanted in f.read():
                        found.append(int(entry))
            except OSError:
                pass
    return found


def comm(pid):
    try:
        return read(f"/proc/{pid}/comm").strip()
    except OSError:
        return "?"


class Snapshot:
    def __init__(self, processes, main_pid, xserver):
        self.time = time.monotonic()
        self.cpu = sum(cpu_ms(p) for p in processes)
        self.run_ns = sum(run_ns(p) for p in processes)
        self.switches = sum(switches(p, t) for p in processes for t in threads(p))
        self.main_switches = switches(main_pid, main_pid)
        self.main_wakeups = switches(main_pid, main_pid, ("voluntary_ctxt_switches",))
        self.xserver = cpu_ms(xserver)
        self.xserver_ns = run_ns(xserver)


def start_xvfb(display):
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x1024x24", "-nolisten",
                             "tcp", "-noreset"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(f"/tmp/.X11-unix/X{display}"):
            time.sleep(0.2)
            return xvfb
        time.sleep(0.1)
    xvfb.kill()
    raise RuntimeError("Xvfb did not start")


def free_display():
    for n in range(91, 140):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free display number")


class Bench:
    def __init__(self, args):
        self.args = args
        self.tools = args.tools
        self.veltrane = args.veltrane

    def prepare(self, name, mode, root):
        """The command and environment of one run, and its private folders under root."""
        home = os.path.join(root, "home")
        runtime = os.path.join(root, "runtime")
        config = os.path.join(home, ".config")
        os.makedirs(config)
        os.makedirs(runtime, mode=0o700)
        env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "DISPLAY": f":{self.display}",
            "HOME": home,
            "XDG_CONFIG_HOME": config,
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
            "VELTRANE_COUNT_PAINTS": "1",
        }
        if mode == "tray":
            # Started into the tray, a program may map nothing on the root: the map waiter
            # gives up soon, and the run is measured from the exec.
            env["MAP_WAITER_TIMEOUT_MS"] = str(TRAY_MAP_TIMEOUT_MS)
        # Start minimized in the settings for the runs in the tray.
        settings = self.args.settings_tray if mode == "tray" else self.args.settings
        if name == "veltrane":
            # The settings file beside a copy of the executable and in the configuration
            # folder, so the run finds it wherever this build looks.
            folder = os.path.join(root, "veltrane")
            os.makedirs(folder)
            exe = os.path.join(folder, "veltrane")
            shutil.copy2(self.veltrane, exe)
            os.makedirs(os.path.join(config, "veltrane"))
            for target in (os.path.join(folder, "VRN20.VRN"),
                           os.path.join(config, "veltrane", "VRN20.VRN")):
                shutil.copy2(settings, target)
            if mode == "countdown":
                env["VELTRANE_DRY_RUN"] = "1"
                return [exe, "1"], env
            return [exe], env
        if name == "kshutdown":
            if mode == "countdown":
                return ["kshutdown"] + self.args.kshutdown_countdown.split(), env
            if mode == "tray":
                return ["kshutdown", "--init"], env  # its icon in the tray, no window
            return ["kshutdown"], env
        if name == "floor":
            return [os.path.join(self.tools, "bench_floor"), mode], env
        if name in ("wine-veltrane", "wine-floor"):
            # A copy of one prefix made for the bench, in this run's HOME: a fresh prefix and
            # wineserver per run without a wineboot each time.
            env.update({"WINEPREFIX": os.path.join(home, ".wine"), "WINEARCH": "win64",
                        "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="})
            subprocess.run(["cp", "-a", self.args.wine_prefix, env["WINEPREFIX"]], check=True)
            folder = os.path.join(root, "program")
            os.makedirs(folder)
            if name == "wine-floor":
                exe = os.path.join(folder, "bench_floor_win32.exe")
                shutil.copy2(os.path.join(self.tools, "bench_floor_win32.exe"), exe)
            else:
                # Settings beside the executable: a copy in a folder of its own keeps them there.
                exe = os.path.join(folder, "veltrane.exe")
                shutil.copy2(self.args.veltrane_exe, exe)
                shutil.copy2(settings, os.path.join(folder, "VRN20.VRN"))
            return ["wine", exe], env
        raise ValueError(name)

    def run_once(self, name, mode):
        root = tempfile.mkdtemp(prefix=f"vbench-{name}-")
        try:
            return self._run(name, mode, root)
        finally:
            shutil.rmtree(root, ignore_errors=True)

    def _run(self, name, mode, root):
        command, env = self.prepare(name, mode, root)
        stderr_path = os.path.join(root, "stderr.log")
        launched = time.monotonic()
        with open(stderr_path, "w") as stderr:
            session = subprocess.Popen(
                ["dbus-run-session", "--", os.path.join(self.tools, "bench_map_waiter")] +
                command, env=env, stdout=subprocess.PIPE, stderr=stderr, text=True)
        line = session.stdout.readline().strip()
        fields = dict(f.split("=") for f in line.split())
        mapped_ms = float(fields.get("mapped_ms", -1))
        pid = int(fields.get("pid", -1))
        exec_time = time.monotonic() - mapped_ms / 1000.0 if mapped_ms >= 0 else launched
        result = {"program": name, "mode": mode, "mapped_ms": mapped_ms,
                  "cpu_to_map_ms": float(fields.get("cpu_ms", -1))}
        if mapped_ms < 0:
            result["mapped_ms"] = result["cpu_to_map_ms"] = None
        if pid <= 0 or (mapped_ms < 0 and mode != "tray"):
            session.kill()
            session.wait()
            result["error"] = "no window mapped: " + read(stderr_path)[-2000:]
            return result

        infrastructure = {session.pid} | set(tree(session.pid)) - set(tree(pid))

        def processes():
            # The program's own tree, and every other process of this run's HOME that is not
            # the bench's own: what the session bus started for the program, which may have
            # left the bus daemon's tree (KShutdown's kglobalaccel5 does).
            own = tree(pid)
            helpers = [p for p in with_home(env["HOME"]) if p not in own and p not in
                       infrastructure and comm(p) != "dbus-daemon"]
            return own, helpers

        time.sleep(max(0.0, exec_time + self.args.settle - time.monotonic()))
        own, helpers = processes()
        memory = [memory_kib(p) for p in own + helpers]
        result["rss_kib"] = sum(m["Rss"] for m in memory)
        result["pss_kib"] = sum(m["Pss"] for m in memory)
        # PSS splits shared pages with every other process that maps the same libraries, on a
        # shared machine too; the private pages are the program's alone.
        result["private_kib"] = sum(m["Private_Clean"] + m["Private_Dirty"] for m in memory)
        result["processes"] = [comm(p) for p in own + helpers]
        result["helper_pss_kib"] = sum(memory_kib(p)["Pss"] for p in helpers)
        result["threads"] = len(threads(pid))
        result["thread_names"] = thread_names(pid)
        before = Snapshot(own + helpers, pid, self.xvfb.pid)
        time.sleep(self.args.window)
        own_after, helpers_after = processes()
        after = Snapshot(own + helpers, pid, self.xvfb.pid)
        seconds = after.time - before.time
        result["seconds"] = seconds
        result["stat_cpu_ms_per_min"] = (after.cpu - before.cpu) * 60.0 / seconds
        result["cpu_ms_per_min"] = (after.run_ns - before.run_ns) / 1e6 * 60.0 / seconds
        result["switches_per_s"] = (after.switches - before.switches) / seconds
        result["main_switches_per_s"] = (after.main_switches - before.main_switches) / seconds
        result["main_wakeups_per_s"] = (after.main_wakeups - before.main_wakeups) / seconds
        result["main_wakeups_per_min"] = result["main_wakeups_per_s"] * 60.0
        result["stat_xserver_ms_per_min"] = (after.xserver - before.xserver) * 60.0 / seconds
        result["xserver_ms_per_min"] = (after.xserver_ns - before.xserver_ns) / 1e6 * 60.0 / seconds
        result["new_processes"] = [comm(p) for p in own_after + helpers_after
                                   if p not in own + helpers]
        paints = 0
        window_start_ms, window_end_ms = before.time * 1000.0, after.time * 1000.0
        for text in read(stderr_path).splitlines():
            parts = text.split()
            if len(parts) == 3 and parts[0] == "paint":
                if window_start_ms <= float(parts[1]) <= window_end_ms:
                    paints += 1
        result["paints_per_s"] = paints / seconds if name != "kshutdown" else None

        for p in own:
            try:
                os.kill(p, signal.SIGTERM)
            except OSError:
                pass
        try:
            session.wait(timeout=15)
        except subprocess.TimeoutExpired:
            for p in tree(session.pid):
                try:
                    os.kill(p, signal.SIGKILL)
                except OSError:
                    pass
            session.wait()
        # Helpers that outlive the session bus would otherwise pile up across runs.
        for p in with_home(env["HOME"]):
            try:
                os.kill(p, signal.SIGKILL)
            except OSError:
                pass
        return result

    def run(self):
        self.display = free_display()
        self.xvfb = start_xvfb(self.display)
        # A tray host on the display for the whole bench, as a desktop has one: the runs in the
        # tray dock their icons in it, the others may too.
        self.tray = subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
             "200", "--height", "24"], env={"PATH": os.environ["PATH"],
                                             "DISPLAY": f":{self.display}"},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        configs = [c.split(":") for c in self.args.configs.split(",")]
        results = []
        try:
            for round_number in range(self.args.runs):
                for name, mode in configs:
                    r = self.run_once(name, mode)
                    r["round"] = round_number + 1
                    results.append(r)
                    print(json.dumps(r), flush=True)
        finally:
            self.tray.terminate()
            self.tray.wait()
            self.xvfb.terminate()
            self.xvfb.wait()
        return results


def median(results, name, mode, key):
    values = [r[key] for r in results
              if r["program"] == name and r["mode"] == mode and r.get(key) is not None
              and "error" not in r]
    return statistics.median(values) if values else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--window", type=float, default=60.0)
    parser.add_argument("--settle", type=float, default=SETTLE_S,
                        help="seconds from the exec to the memory reading and the idle window; "
                        "Wine's start takes longer than 10 s on a loaded machine")
    parser.add_argument("--tools", required=True, help="folder of the bench's own programs")
    parser.add_argument("--veltrane", required=True, help="the release build of veltrane")
    parser.add_argument("--settings", required=True, help="settings file with one program")
    parser.add_argument("--settings-tray", help="the same with Start minimized set")
    parser.add_argument("--veltrane-exe", help="the Windows build of veltrane (veltrane.exe)")
    parser.add_argument("--wine-prefix", help="a Wine prefix made for the bench, copied per run")
    parser.add_argument("--kshutdown-countdown", default="--test 2h")
    parser.add_argument("--configs", default="veltrane:idle,kshutdown:idle,floor:all,"
                        "veltrane:countdown,kshutdown:countdown,floor:title,veltrane:tray,"
                        "kshutdown:tray,wine-veltrane:idle,wine-veltrane:tray,wine-floor:title")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    results = Bench(args).run()
    with open(args.out, "w") as f:
        json.dump(results, f, indent=1)


if __name__ == "__main__":
    sys.exit(main())

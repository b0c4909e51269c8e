#!/usr/bin/env python3
"""The program against the limit of its design, side by side, under Xvfb.

For the program (build/quorvelle, 20 tasks, one counting down) and the
reference (a bare GTK + WebKitGTK window loading a built-in page, painted the
way the program is at that moment): start-up time, memory at rest (PSS and
private, summed over the process and its WebKit processes) and CPU at rest
over a window of seconds, in the program's two resting states:

- the main view, painted directly, measured before the idle spotlight comes
  (against the reference painted directly, and showing a one-second clock for
  the CPU: the least a page that repaints a running time can cost);
- the spotlight, which opens after 40 s without input and is composited so
  that the desktop shows through (against the composited reference);
- a minute after the spotlight closed, the memory again (against the
  reference painted directly);
- minimised: the CPU while nobody can see the window (the page draws
  nothing then), against the goal of the native timers' figure.

For scale, a plain GTK label showing the clock (no web view) is measured in
the same run.

Each figure is the median of several runs. Run it on a display
(scripts/with-desktop.sh).
"""
import gzip
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build"
RUNS = int(os.environ.get("BENCH_RUNS", "3"))
# The main view is measured before the idle spotlight opens at 40 s.
MAIN_SECONDS = int(os.environ.get("BENCH_MAIN_SECONDS", "30"))
SPOTLIGHT_SECONDS = int(os.environ.get("BENCH_CPU_SECONDS", "60"))
IDLE_SPOTLIGHT_S = 40
AFTER_SPOTLIGHT_S = 60
MINIMISED_SECONDS = int(os.environ.get("BENCH_MINIMISED_SECONDS", "30"))
# The native timers at rest on this machine (% of a core): what a window
# nobody sees should cost at most.
NATIVE_PEERS_CPU = 0.35
TICKS = os.sysconf("SC_CLK_TCK")


def state_with_20_tasks():
    tasks = []
    for i in range(20):
        task = {
            "id": f"00000000-0000-4000-8000-{i:012d}",
            "title": f"Task number {i}",
            "createdAt": "2024-05-01T09:00:00.000Z",
            "updatedAt": "2024-05-01T09:00:00.000Z",
            "timeAssignedSeconds": 3600,
            "status": "pending",
            "history": [],
        }
        tasks.append(task)
    return {
        "score": 0,
        "tasks": tasks,
        "stats": {"totalCompleted": 0, "todayCompleted": 0, "lastCompletionDate": ""},
        "meta": {"lastSavedAt": "x", "appVersion": "1.0.0"},
        "preferences": {"alwaysOnTop": False},
    }


def descendants(pid):
    """The process and every process below it."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry.name))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def memory_kib(pids):
    pss = private = 0
    for pid in pids:
        try:
            text = Path(f"/proc/{pid}/smaps_rollup").read_text()
        except OSError:
            continue
        values = {m.group(1): int(m.group(2)) for m in re.finditer(r"^(\w+):\s+(\d+) kB", text, re.M)}
        pss += values.get("Pss", 0)
        private += values.get("Private_Clean", 0) + values.get("Private_Dirty", 0)
    return pss, private


def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])
    return total


def start(command, ready_pattern, env):
    """The process, once it said it is ready, and how long that took."""
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True)
    for line in process.stdout:
        if re.search(ready_pattern, line):
            break
    return process, (time.monotonic() - started) * 1000, started


def at_rest(process, seconds):
    """Memory (PSS, private, MiB) now, then CPU (% of a core) over `seconds`."""
    pids = descendants(process.pid)
    pss, private = memory_kib(pids)
    before = cpu_ticks(pids)
    time.sleep(seconds)
    cpu = (cpu_ticks(descendants(process.pid)) - before) / TICKS / seconds * 100
    return pss / 1024, private / 1024, cpu


def stop(process):
    process.terminate()
    process.wait(timeout=10)


def after_spotlight(process, seconds):
    """Memory (PSS, private, MiB) `seconds` after the spotlight was closed
    (Escape), with the pointer nudged over the window every 10 s, as a user
    working there would, so that the idle spotlight doesn't open again."""
    xdotool = ["xdotool", "mousemove", "--sync"]
    subprocess.run([*xdotool, "720", "450"], check=False)
    subprocess.run(["xdotool", "key", "Escape"], check=False)
    closed = time.monotonic()
    for step in range(10, seconds + 1, 10):
        time.sleep(max(0.0, closed + step - time.monotonic()))
        subprocess.run([*xdotool, "721" if step % 20 else "720", "450"], check=False)
    pss, private = memory_kib(descendants(process.pid))
    return pss / 1024, private / 1024


def measure_program(env):
    """Start-up, the main view at rest, the spotlight at rest, and the
    memory a minute after the spotlight closed."""
    process, startup_ms, started = start([str(BUILD / "quorvelle")], r"Successfully loaded state", env)
    time.sleep(5)
    main = at_rest(process, MAIN_SECONDS)
    # The idle spotlight opens 40 s after the last input (none came).
    time.sleep(max(0.0, started + IDLE_SPOTLIGHT_S + 5 - time.monotonic()))
    spotlight = at_rest(process, SPOTLIGHT_SECONDS)
    closed = after_spotlight(process, AFTER_SPOTLIGHT_S)
    subprocess.run(["xdotool", "search", "--class", "org.quorvelle.Quorvelle", "windowminimize", "%@"],
                   check=False, capture_output=True)
    time.sleep(3)
    minimised = at_rest(process, MINIMISED_SECONDS)
    stop(process)
    return (startup_ms, *main, *spotlight, *closed, minimised[2])


def measure_reference(flags, seconds, env):
    process, startup_ms, _ = start([str(BUILD / "bench/quorvelle-reference"), *flags], r"^loaded", env)
    time.sleep(5)
    figures = at_rest(process, seconds)
    stop(process)
    return (startup_ms, *figures)


def median_of(runs):
    return [statistics.median(values) for values in zip(*runs)]


def main():
    home = tempfile.mkdtemp(prefix="quorvelle-bench-")
    state_dir = Path(home) / ".local/share/quorvelle"
    state_dir.mkdir(parents=True)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME="")
    program, direct, clock, composited, native = [], [], [], [], []
    for run in range(RUNS):
        (state_dir / "state.json").write_text(json.dumps(state_with_20_tasks()))
        program.append(measure_program(env))
        direct.append(measure_reference([], MAIN_SECONDS, env))
        clock.append(measure_reference(["--clock"], MAIN_SECONDS, env))
        composited.append(measure_reference(["--clock", "--composited"], SPOTLIGHT_SECONDS, env))
        native.append(measure_reference(["--native"], MAIN_SECONDS, env))
        print(f"run {run + 1}/{RUNS} done", file=sys.stderr)

    p, d, c, k, n = (median_of(runs) for runs in (program, direct, clock, composited, native))
    page = sum(len(gzip.compress(f.read_bytes(), 9)) for f in (ROOT / "dist").rglob("*") if f.is_file())
    rows = [
        ("start-up to hydrated / loaded (ms)", p[0], d[0], None),
        ("main view: memory, PSS (MiB)", p[1], d[1], 1.15),
        ("main view: memory, private (MiB)", p[2], d[2], 1.15),
        (f"main view: CPU over {MAIN_SECONDS} s (% of a core)", p[3], c[3], 1.5),
        ("spotlight: memory, PSS (MiB)", p[4], k[1], 1.15),
        ("spotlight: memory, private (MiB)", p[5], k[2], 1.15),
        (f"spotlight: CPU over {SPOTLIGHT_SECONDS} s (% of a core)", p[6], k[3], 1.5),
        (f"{AFTER_SPOTLIGHT_S} s after it closed: PSS (MiB)", p[7], d[1], 1.15),
        (f"{AFTER_SPOTLIGHT_S} s after it closed: private (MiB)", p[8], d[2], 1.15),
    ]
    print(f"\nmedian of {RUNS} runs, side by side with the reference painted the same way")
    print("(main view: painted directly, CPU against the reference showing a clock;")
    print(" spotlight: composited, against the composited reference showing a clock)")
    print(f"{'figure':48} {'program':>9} {'reference':>10} {'ratio':>6} {'budget':>7}")
    for name, mine, limit, budget in rows:
        ratio = mine / limit if limit else float("nan")
        verdict = "" if budget is None else ("  met" if ratio <= budget else "  MISSED")
        shown = "" if budget is None else f"{budget:.2f}x"
        print(f"{name:48} {mine:9.2f} {limit:10.2f} {ratio:6.2f} {shown:>7}{verdict}")
    minimised = p[9]
    verdict = "met" if minimised <= NATIVE_PEERS_CPU else "MISSED"
    print(f"{f'minimised: CPU over {MINIMISED_SECONDS} s (% of a core)':48} {minimised:9.2f}"
          f"   goal {NATIVE_PEERS_CPU:.2f} (the native timers): {verdict}")
    print(f"{'reference empty page, PSS / private (MiB)':48} {d[1]:9.2f} {d[2]:10.2f}")
    print("for scale, the native limit: a GTK label showing the clock, no web view")
    print(f"{'native: memory, PSS / private (MiB)':48} {n[1]:9.2f} {n[2]:10.2f}")
    print(f"{f'native: CPU over {MAIN_SECONDS} s (% of a core)':48} {n[3]:9.2f}")
    print(f"{'page, gzipped (kB)':48} {page / 1000:9.1f}")


if __name__ == "__main__":
    main()

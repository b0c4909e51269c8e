#!/usr/bin/env python3
"""The program against the limit of its design, side by side, under Xvfb.

For the program (build/quorvelle, 20 tasks, one counting down) and the
reference (a bare GTK + WebKitGTK window loading an empty built-in page):
start-up time, memory at rest (PSS and private, summed over the process and
its WebKit processes) and CPU at rest over a window of seconds. The CPU
figure is also set against the reference showing a one-second clock, the
least a page that repaints a running time can cost. Each figure is the
median of several runs. Run it on a display (scripts/with-desktop.sh).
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
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
CPU_SECONDS = int(os.environ.get("BENCH_CPU_SECONDS", "60"))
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


def measure(command, ready_pattern, env):
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True)
    for line in process.stdout:
        if re.search(ready_pattern, line):
            break
    startup_ms = (time.monotonic() - started) * 1000
    time.sleep(5)  # at rest
    pids = descendants(process.pid)
    pss, private = memory_kib(pids)
    before = cpu_ticks(pids)
    time.sleep(CPU_SECONDS)
    cpu = (cpu_ticks(descendants(process.pid)) - before) / TICKS / CPU_SECONDS * 100
    process.terminate()
    process.wait(timeout=10)
    return startup_ms, pss / 1024, private / 1024, cpu


def median_of(runs):
    return [statistics.median(values) for values in zip(*runs)]


def main():
    home = tempfile.mkdtemp(prefix="quorvelle-bench-")
    state_dir = Path(home) / ".local/share/quorvelle"
    state_dir.mkdir(parents=True)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME="")
    program, reference, clock = [], [], []
    for run in range(RUNS):
        (state_dir / "state.json").write_text(json.dumps(state_with_20_tasks()))
        program.append(measure([str(BUILD / "quorvelle")], r"Successfully loaded state", env))
        reference.append(measure([str(BUILD / "bench/quorvelle-reference")], r"^loaded", env))
        clock.append(measure([str(BUILD / "bench/quorvelle-reference"), "--clock"], r"^loaded", env))
        print(f"run {run + 1}/{RUNS} done", file=sys.stderr)

    p, r, c = median_of(program), median_of(reference), median_of(clock)
    page = sum(len(gzip.compress(f.read_bytes(), 9)) for f in (ROOT / "dist").rglob("*") if f.is_file())
    rows = [
        ("start-up to hydrated / loaded (ms)", p[0], r[0]),
        ("memory at rest, PSS (MiB)", p[1], r[1]),
        ("memory at rest, private (MiB)", p[2], r[2]),
        (f"CPU at rest over {CPU_SECONDS} s (% of a core)", p[3], r[3]),
        ("  the same, reference showing a clock", p[3], c[3]),
    ]
    print(f"\nmedian of {RUNS} runs, side by side")
    print(f"{'figure':44} {'program':>10} {'reference':>10} {'ratio':>7}")
    for name, mine, limit in rows:
        ratio = mine / limit if limit else float("nan")
        print(f"{name:44} {mine:10.2f} {limit:10.2f} {ratio:7.2f}")
    print(f"{'page, gzipped (kB)':44} {page / 1000:10.1f}")


if __name__ == "__main__":
    main()

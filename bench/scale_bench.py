#!/usr/bin/env python3
"""A big queue: the program with 10,000 tasks (SCALE_TASKS).

Prints the start-up to the first answered `status`, then the wall-clock time
of a hundred changes made from the command line (`add`, `pause`, `resume`,
`complete` in turn; each answers once its change is saved, so this is the
end-to-end cost), with the memory (PSS, private, summed over the program and
its WebKit processes) every ten changes, and the CPU at rest afterwards.
The goal: a change under 100 ms, and memory flat across the changes. Run it
on a display (scripts/with-desktop.sh).
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build"
TASKS = int(os.environ.get("SCALE_TASKS", "10000"))
CHANGES = int(os.environ.get("SCALE_CHANGES", "100"))
REST_SECONDS = float(os.environ.get("SCALE_REST_SECONDS", "30"))
GOAL_MS = 100

sys.path.insert(0, str(ROOT / "bench"))
from desktop_bench import cpu_ticks, descendants, memory_kib, TICKS  # noqa: E402


def big_state():
    stamp = "2026-12-17T09:00:00.000Z"
    tasks = [{
        "id": f"00000000-0000-4000-8000-{i:012d}",
        "title": f"Task number {i} of the big queue, with a title of some length",
        "createdAt": stamp,
        "updatedAt": stamp,
        "timeAssignedSeconds": 3600,
        "status": "pending",
        "history": [{"timestamp": stamp, "kind": "add_time", "amountSeconds": 600}],
    } for i in range(TASKS)]
    tasks[0].update(status="in_progress", remainingSeconds=3600)
    return {"score": 0, "tasks": tasks,
            "stats": {"totalCompleted": 0, "todayCompleted": 0, "lastCompletionDate": ""},
            "meta": {"lastSavedAt": stamp, "appVersion": "1.0.0"}, "preferences": {"alwaysOnTop": False}}


def main():
    home = tempfile.mkdtemp(prefix="quorvelle-scale-")
    data = Path(home, ".local/share/quorvelle")
    data.mkdir(parents=True)
    (data / "state.json").write_text(json.dumps(big_state()))
    size = (data / "state.json").stat().st_size
    bus = subprocess.run(["dbus-daemon", "--session", "--print-address", "--fork", "--print-pid"],
                         capture_output=True, text=True, check=True).stdout.split()
    env = {**os.environ, "HOME": home, "XDG_DATA_HOME": "", "XDG_CONFIG_HOME": "",
           "DBUS_SESSION_BUS_ADDRESS": bus[0]}
    quorvelle = str(BUILD / "quorvelle")
    started = time.monotonic()
    program = subprocess.Popen([quorvelle], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = started + 120
        while subprocess.run([quorvelle, "status"], env=env, capture_output=True).returncode != 0:
            if time.monotonic() > deadline:
                sys.exit("the program didn't answer status")
            time.sleep(0.1)
        first_status = time.monotonic() - started
        time.sleep(5)
        commands = [["add", "A new task [10:00]"], ["pause"], ["resume"], ["complete"]]
        times, memory = [], [(0, *memory_kib(descendants(program.pid)))]
        for n in range(1, CHANGES + 1):
            command = commands[(n - 1) % len(commands)]
            before = time.monotonic()
            run = subprocess.run([quorvelle, *command], env=env, capture_output=True, text=True)
            times.append((time.monotonic() - before) * 1000)
            if run.returncode != 0:
                sys.exit(f"{' '.join(command)} failed: {run.stderr}")
            if n % 10 == 0:
                memory.append((n, *memory_kib(descendants(program.pid))))
        time.sleep(2)
        pids = descendants(program.pid)
        ticks = cpu_ticks(pids)
        time.sleep(REST_SECONDS)
        rest = (cpu_ticks(descendants(program.pid)) - ticks) / TICKS / REST_SECONDS * 100
    finally:
        program.terminate()
        program.wait(timeout=30)
        os.kill(int(bus[1]), 15)
        shutil.rmtree(home, ignore_errors=True)

    median = statistics.median(times)
    print(f"\n{TASKS} tasks ({size / 1e6:.1f} MB state file)")
    print(f"start-up to the first answered status: {first_status * 1000:8.0f} ms")
    print(f"a change from the command line, end to end: median {median:.0f} ms, "
          f"90th percentile {statistics.quantiles(times, n=10)[-1]:.0f} ms, max {max(times):.0f} ms "
          f"(goal < {GOAL_MS} ms: {'met' if median < GOAL_MS else 'MISSED'})")
    print("memory after each ten changes (PSS / private, MiB):")
    print("  " + ", ".join(f"{n}: {pss / 1024:.0f}/{private / 1024:.0f}" for n, pss, private in memory))
    growth = (memory[-1][1] - memory[1][1]) / 1024
    print(f"  growth from the 10th to the {CHANGES}th change: {growth:+.1f} MiB PSS")
    print(f"CPU at rest afterwards, over {REST_SECONDS:.0f} s: {rest:.2f} % of a core")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""What a panel's `quorvelle status` costs: the CPU of one call against a
running copy, median of 100, for the `quorvelle` command (the session bus
only) and, for scale, the same call through the program's own executable
(which loads GTK and WebKit before it can ask). Run it on a display
(scripts/with-desktop.sh); it starts its own session bus and program.
"""
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build"
CALLS = int(os.environ.get("BENCH_STATUS_CALLS", "100"))


def cpu_ms(argv, env):
    """User and system CPU of one run of `argv`, in milliseconds, and its output."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    run = subprocess.run(argv, env=env, capture_output=True, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    spent = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return spent * 1000, run


def main():
    home = tempfile.mkdtemp(prefix="quorvelle-status-bench-")
    data = Path(home, ".local/share/quorvelle")
    data.mkdir(parents=True)
    now = "2026-12-17T09:00:00.000Z"
    task = {"id": "a", "title": "Write the report", "createdAt": now, "updatedAt": now,
            "status": "in_progress", "timeAssignedSeconds": 1800, "remainingSeconds": 1800,
            "history": []}
    state = {"score": 0, "tasks": [task],
             "stats": {"totalCompleted": 0, "todayCompleted": 0, "lastCompletionDate": "2026-12-16"},
             "meta": {"lastSavedAt": now, "appVersion": "1.0.0"}, "preferences": {"alwaysOnTop": False}}
    (data / "state.json").write_text(json.dumps(state))
    bus = subprocess.run(["dbus-daemon", "--session", "--print-address", "--fork", "--print-pid"],
                         capture_output=True, text=True, check=True).stdout.split()
    env = {**os.environ, "HOME": home, "XDG_DATA_HOME": "", "XDG_CONFIG_HOME": "",
           "DBUS_SESSION_BUS_ADDRESS": bus[0]}
    program = subprocess.Popen([str(BUILD / "quorvelle")], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 60
        while subprocess.run([str(BUILD / "quorvelle"), "status"], env=env,
                             capture_output=True).returncode != 0:
            if time.time() > deadline:
                sys.exit("the program didn't answer status")
            time.sleep(0.2)
        light = []
        for _ in range(CALLS):
            spent, run = cpu_ms([str(BUILD / "quorvelle"), "status"], env)
            assert run.returncode == 0 and run.stdout.startswith("Write the report"), run
            light.append(spent)
        heavy = []
        for _ in range(max(5, CALLS // 10)):
            spent, run = cpu_ms([str(BUILD / "quorvelle-app"), "status"], env)
            assert run.returncode == 0, run
            heavy.append(spent)
        print(f"status, the quorvelle command:      {statistics.median(light):6.1f} ms CPU a call "
              f"(median of {len(light)}; max {max(light):.1f})")
        print(f"status, through the program itself: {statistics.median(heavy):6.1f} ms CPU a call "
              f"(median of {len(heavy)})")
    finally:
        program.terminate()
        program.wait(timeout=10)
        os.kill(int(bus[1]), 15)
        subprocess.run(["rm", "-rf", home])


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""What a panel's `quorvelle status` costs: the CPU of one call against a
running copy, median of 100, for the `quorvelle` command (libdbus only),
beside a script's `add` and `complete` through the same command, and, for
scale, the same call through the program's own executable (which
loads GTK and WebKit before it can ask); then a minute of countdown
followed by `status --follow --format waybar`: the follower's CPU, and the
running copy's (with its web process) with and without it. Run it on a
display (scripts/with-desktop.sh); it starts its own session bus and program.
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
FOLLOW_SECONDS = float(os.environ.get("BENCH_FOLLOW_SECONDS", "60"))
TICKS = os.sysconf("SC_CLK_TCK")


def process_cpu_seconds(pid):
    """User and system CPU of a running process and its descendants."""
    total = 0.0
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    total += (int(fields[11]) + int(fields[12])) / TICKS
    children = Path(f"/proc/{pid}/task/{pid}/children")
    for child in children.read_text().split() if children.exists() else []:
        try:
            total += process_cpu_seconds(int(child))
        except FileNotFoundError:
            pass
    return total


def program_cpu_percent(pid, seconds):
    before = process_cpu_seconds(pid)
    time.sleep(seconds)
    return (process_cpu_seconds(pid) - before) / seconds * 100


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
        changes = {}
        for command in (["add", "Bench task [10:00]"], ["complete"]):
            spent_each = []
            for _ in range(CALLS):
                spent, run = cpu_ms([str(BUILD / "quorvelle"), *command], env)
                assert run.returncode == 0, run
                spent_each.append(spent)
            changes[command[0]] = spent_each
        print(f"status, the quorvelle command:      {statistics.median(light):6.1f} ms CPU a call "
              f"(median of {len(light)}; max {max(light):.1f})")
        for name, spent_each in changes.items():
            print(f"{name + ', the quorvelle command:':36}{statistics.median(spent_each):6.1f} ms CPU a call "
                  f"(median of {len(spent_each)}; max {max(spent_each):.1f})")
        print(f"status, through the program itself: {statistics.median(heavy):6.1f} ms CPU a call "
              f"(median of {len(heavy)})")
        alone = program_cpu_percent(program.pid, FOLLOW_SECONDS)
        follower = subprocess.Popen([str(BUILD / "quorvelle"), "status", "--follow", "--format",
                                     "waybar"], env=env, stdout=subprocess.PIPE, text=True)
        lines = []
        follower.stdout.readline()  # following from here
        started = time.time()
        follower_before = process_cpu_seconds(follower.pid)
        program_before = process_cpu_seconds(program.pid)
        while time.time() - started < FOLLOW_SECONDS:
            lines.append(follower.stdout.readline())
        spent = time.time() - started
        follower_cpu = (process_cpu_seconds(follower.pid) - follower_before) / spent * 100
        followed = (process_cpu_seconds(program.pid) - program_before) / spent * 100
        follower.terminate()
        follower.wait(timeout=10)
        print(f"status --follow over {spent:.0f} s of countdown: {len(lines)} lines, "
              f"the follower {follower_cpu:.3f} % CPU")
        print(f"the running copy meanwhile: {followed:.2f} % CPU followed, "
              f"{alone:.2f} % not followed (the resting figures are in the README)")
    finally:
        program.terminate()
        program.wait(timeout=10)
        os.kill(int(bus[1]), 15)
        subprocess.run(["rm", "-rf", home])


if __name__ == "__main__":
    main()

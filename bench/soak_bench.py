#!/usr/bin/env python3
"""A long day at rest: how the program's memory grows over hours.

Two copies run side by side for SOAK_MINUTES (120 unless told), each with
its own home and session bus on the same display, 20 tasks, the first
counting down (long enough not to run out):
- alone: nobody follows it;
- followed: a panel's `quorvelle status --follow --format waybar` reads it
  every second and a stand-in tray hosts its tray item.
Neither gets any input, so each rests as a user's does while working in
another window (the idle spotlight opens after 40 s and stays).

Every minute each copy's memory (PSS and private, summed over the program
and its WebKit processes), its open files and its threads are read. The
figure is the growth after the first SOAK_WARMUP_MINUTES (10): the slope of
a least-squares line through the samples from then on, in MiB an hour, with
the goal of under 1 MiB an hour, judged on private memory: PSS also moves
when any other process maps or unmaps the same libraries (another WebKit
program starting), which has nothing to do with this one. Every sample is also written to
build/soak-samples.csv, for a closer look. Run it on a display
(scripts/with-desktop.sh).
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build"
MINUTES = float(os.environ.get("SOAK_MINUTES", "120"))
WARMUP_MINUTES = float(os.environ.get("SOAK_WARMUP_MINUTES", "10"))
SAMPLE_SECONDS = float(os.environ.get("SOAK_SAMPLE_SECONDS", "60"))
GOAL_MIB_PER_HOUR = 1.0
TRAY_HOST = ROOT / "e2e/desktop/support/fake_tray_host.py"

sys.path.insert(0, str(ROOT / "bench"))
from desktop_bench import descendants, memory_kib, state_with_20_tasks  # noqa: E402


def counting_state():
    state = state_with_20_tasks()
    first = state["tasks"][0]
    first.update(status="in_progress", timeAssignedSeconds=6 * 3600, remainingSeconds=6 * 3600)
    return state


def open_files(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return 0


def threads(pid):
    try:
        return int(re.search(r"^Threads:\s+(\d+)", Path(f"/proc/{pid}/status").read_text(), re.M)[1])
    except (OSError, TypeError):
        return 0


class Copy:
    """One program with its own home and session bus."""

    def __init__(self, name, followed):
        self.name = name
        self.home = tempfile.mkdtemp(prefix=f"quorvelle-soak-{name}-")
        data = Path(self.home, ".local/share/quorvelle")
        data.mkdir(parents=True)
        (data / "state.json").write_text(json.dumps(counting_state()))
        config = Path(self.home, ".config/quorvelle")
        config.mkdir(parents=True)
        (config / "settings.json").write_text(json.dumps({"showTrayIcon": followed}))
        bus = subprocess.run(["dbus-daemon", "--session", "--print-address", "--fork", "--print-pid"],
                             capture_output=True, text=True, check=True).stdout.split()
        self.bus_pid = int(bus[1])
        self.env = {**os.environ, "HOME": self.home, "XDG_DATA_HOME": "", "XDG_CONFIG_HOME": "",
                    "DBUS_SESSION_BUS_ADDRESS": bus[0]}
        self.helpers = []
        if followed:
            # Started by its own first line, as the tray test starts it: the
            # interpreter running this script may lack the GObject bindings.
            self.helpers.append(subprocess.Popen([str(TRAY_HOST), str(Path(self.home, "tray"))],
                                                 env=self.env, stdout=subprocess.DEVNULL,
                                                 stderr=subprocess.DEVNULL))
        self.program = subprocess.Popen([str(BUILD / "quorvelle")], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while subprocess.run([str(BUILD / "quorvelle"), "status"], env=self.env,
                             capture_output=True).returncode != 0:
            if time.monotonic() > deadline:
                sys.exit(f"{name}: the program didn't answer status")
            time.sleep(0.5)
        if followed:
            tray = Path(self.home, "tray")
            while not (tray.exists() and tray.read_text().strip()):
                if time.monotonic() > deadline:
                    sys.exit(f"{name}: the stand-in tray hosted no item")
                time.sleep(0.5)
            # Its lines are read and dropped, as a bar that shows only the last does.
            self.helpers.append(subprocess.Popen(
                [str(BUILD / "quorvelle"), "status", "--follow", "--format", "waybar"],
                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.samples = []

    def sample(self, minute):
        pss, private = memory_kib(descendants(self.program.pid))
        self.samples.append((minute, pss / 1024, private / 1024, open_files(self.program.pid),
                             threads(self.program.pid)))

    def stop(self):
        for process in [*self.helpers, self.program]:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        os.kill(self.bus_pid, 15)
        shutil.rmtree(self.home, ignore_errors=True)


def slope_per_hour(points):
    """Least-squares slope of (minute, value) points, per hour."""
    if len(points) < 2:
        return float("nan")
    xs, ys = zip(*points)
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx * 60 if sxx else float("nan")


def report(copy):
    late = [s for s in copy.samples if s[0] >= WARMUP_MINUTES]
    first, last = (late[0], late[-1]) if late else (copy.samples[0], copy.samples[-1])
    pss_rate = slope_per_hour([(s[0], s[1]) for s in late])
    private_rate = slope_per_hour([(s[0], s[2]) for s in late])
    verdict = "met" if private_rate < GOAL_MIB_PER_HOUR else "MISSED"
    print(f"{copy.name}:")
    print(f"  private {first[2]:7.1f} MiB at {first[0]:.0f} min -> {last[2]:7.1f} MiB at {last[0]:.0f} min;"
          f" growth {private_rate:+.2f} MiB/h (goal < {GOAL_MIB_PER_HOUR:.0f}: {verdict})")
    print(f"  PSS     {first[1]:7.1f} MiB -> {last[1]:7.1f} MiB; growth {pss_rate:+.2f} MiB/h")
    print(f"  open files {first[3]} -> {last[3]}, threads {first[4]} -> {last[4]}")


def main():
    copies = [Copy("alone", False), Copy("followed", True)]
    started = time.monotonic()
    try:
        minute = 0.0
        while minute <= MINUTES:
            time.sleep(max(0.0, started + minute * 60 - time.monotonic()))
            for copy in copies:
                copy.sample(minute)
            if minute and minute % 10 == 0:
                figures = ", ".join(f"{c.name} {c.samples[-1][1]:.1f}" for c in copies)
                print(f"{minute:.0f} min: PSS {figures} MiB", file=sys.stderr, flush=True)
            minute += SAMPLE_SECONDS / 60
    finally:
        for copy in copies:
            copy.stop()
    with open(BUILD / "soak-samples.csv", "w") as samples:
        samples.write("copy,minute,pss_mib,private_mib,open_files,threads\n")
        for copy in copies:
            for sample in copy.samples:
                samples.write(f"{copy.name},{sample[0]:.2f},{sample[1]:.2f},{sample[2]:.2f},{sample[3]},{sample[4]}\n")
    print(f"\nsoak at rest, {MINUTES:.0f} min, growth measured after the first {WARMUP_MINUTES:.0f} min")
    for copy in copies:
        report(copy)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The program against the limit of its design, side by side, under Xvfb.

For the program (build/quorvelle, 20 tasks, one counting down) and the
reference (a bare GTK + WebKitGTK window loading a built-in page, painted the
way the program is at that moment): start-up time, memory at rest (PSS and
private, summed over the process and its WebKit processes) and CPU at rest
over a window of seconds (counted in a control group of the process's own,
every thread of everything it started, to the microsecond or better; see
cpu_group.py), in the program's two resting states:

- the main view, painted directly, measured before the idle spotlight comes
  (against the reference painted directly, and showing a one-second clock for
  the CPU: the least a page that repaints a running time can cost);
- the spotlight, which opens after 40 s without input and shows the desktop
  through the page, painted directly as well (against the reference showing
  a clock, and against the main view: the goal is within 1.1x of it);
- the main view again, from 5 s to 35 s after the spotlight closed, with no
  input meanwhile: the same work measures some 5 % apart in the first half
  minute after start and in the next two, so the spotlight (measured in
  between) is set against the mean of the main view before and after it,
  the main view at the spotlight's time since start; the ratio against the
  first alone is printed beside it;
- a minute after the spotlight closed, the memory again (against the
  reference painted directly, and against the main view before the
  spotlight: the goal is within 1.05x of it);
- hidden (unmapped from the shown window, as a window manager does on
  another workspace), hidden whole under a full-screen window, and
  minimised: the CPU and memory while nobody can see the window (the page
  draws nothing then).

The main view's CPU is also set against the clock page run with the
engine settings the program gives its page (no JIT, one marking thread, no
watch over the machine's memory), so that a ratio shows the program's own
work, not the settings.

In the same run, interleaved, the native timers a user might pick instead
(Debian's Workrave with its timer window, and GNOME Pomodoro counting down a
pomodoro, each on a session bus of its own; `make bench` installs them, for
the benchmark only): shown, minimised and hidden, with the program's ratio
against the lighter of the two in each state. For scale, a plain GTK label
showing the clock (no web view).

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

from cpu_group import CpuGroup

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build"
COVER_WINDOW = ROOT / "e2e/wayland/support/plain_window.py"
RUNS = int(os.environ.get("BENCH_RUNS", "3"))
# What a change in the window is given to settle before a figure is taken.
SETTLE_SECONDS = 5
# The main view is measured before the idle spotlight opens at 40 s.
MAIN_SECONDS = int(os.environ.get("BENCH_MAIN_SECONDS", "30"))
SPOTLIGHT_SECONDS = int(os.environ.get("BENCH_CPU_SECONDS", "60"))
IDLE_SPOTLIGHT_S = 40
AFTER_SPOTLIGHT_S = 60
MINIMISED_SECONDS = int(os.environ.get("BENCH_MINIMISED_SECONDS", "30"))
# The native timers at rest on this machine (% of a core): what a window
# nobody sees should cost at most.
NATIVE_PEERS_CPU = 0.35
# The main view against a bare page rewriting a clock, in one run.
MAIN_VIEW_GOAL = 1.3
PEER_SECONDS = int(os.environ.get("BENCH_PEER_SECONDS", "30"))
# Each peer: the command (on a bus of its own), and its window's class.
PEERS = {
    "Workrave 1.10": ("workrave", "workrave"),
    "GNOME Pomodoro 0.22": ("gnome-pomodoro & sleep 6; gnome-pomodoro --start; wait", "gnome-pomodoro"),
}
# Processes around a peer that are not the peer: its bus and the shell.
NOT_THE_PEER = {"dbus-daemon", "dbus-run-sessio", "sh", "sleep"}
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


def command_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return ""


def window_of(window_class):
    """The visible window of `window_class`, once it shows (None after 30 s)."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", window_class],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.5)
    return None


def hide_and_show(window_class, action):
    """Minimises, unmaps (hides) or maps back every window of the class."""
    subprocess.run(["xdotool", "search", "--class", window_class, action, "%@"],
                   check=False, capture_output=True)


def measure_peer(command, window_class, env):
    """A native timer shown, minimised and hidden: memory (PSS, private,
    MiB) and CPU (% of a core) in each."""
    peer_env = dict(env, GSETTINGS_BACKEND="memory")
    process = subprocess.Popen(["dbus-run-session", "--", "sh", "-c", command], env=peer_env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    figures = []
    try:
        if window_of(window_class) is None:
            return None
        time.sleep(8)
        for action in (None, "windowminimize", "windowunmap"):
            if action:
                hide_and_show(window_class, action)
                time.sleep(3)
            # From /proc, not a control group: the bus and the shell around it are not the peer.
            pids = [pid for pid in descendants(process.pid) if command_name(pid) not in NOT_THE_PEER]
            pss, private = memory_kib(pids)
            before = cpu_ticks(pids)
            time.sleep(PEER_SECONDS)
            cpu = (cpu_ticks(pids) - before) / TICKS / PEER_SECONDS * 100
            figures.extend((pss / 1024, private / 1024, cpu))
    finally:
        # The peer and everything it started, not only the bus around it.
        for pid in reversed(descendants(process.pid)):
            try:
                os.kill(pid, 15)
            except OSError:
                pass
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
    return figures


# Each process started here, by its pid: the control group it runs in.
GROUPS = {}


def start(command, ready_pattern, env):
    """The process (in a control group of its own where one can be made),
    once it said it is ready, and how long that took."""
    group = CpuGroup.make()
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True,
                               preexec_fn=group.join if group else None)
    if group:
        GROUPS[process.pid] = group
    for line in process.stdout:
        if re.search(ready_pattern, line):
            break
    return process, (time.monotonic() - started) * 1000, started


def cpu_seconds(process):
    """CPU seconds of the process and all it started: from its control
    group, else from /proc, for the processes alive now."""
    group = GROUPS.get(process.pid)
    if group:
        return group.seconds()
    return cpu_ticks(descendants(process.pid)) / TICKS


def at_rest(process, seconds):
    """Memory (PSS, private, MiB) now, then CPU (% of a core) over `seconds`."""
    pss, private = memory_kib(descendants(process.pid))
    before = cpu_seconds(process)
    time.sleep(seconds)
    cpu = (cpu_seconds(process) - before) / seconds * 100
    return pss / 1024, private / 1024, cpu


def stop(process):
    process.terminate()
    process.wait(timeout=10)
    group = GROUPS.pop(process.pid, None)
    if group:
        group.remove()


def after_spotlight(process, seconds):
    """The main view's CPU (% of a core) from 5 s after the spotlight was
    closed (Escape) for MAIN_SECONDS, with no input meanwhile, as before it;
    then its memory (PSS, private, MiB) `seconds` after it closed, with the
    pointer nudged over the window every 10 s from then on, as a user working
    there would, so that the idle spotlight doesn't open again."""
    xdotool = ["xdotool", "mousemove", "--sync"]
    subprocess.run([*xdotool, "720", "450"], check=False)
    subprocess.run(["xdotool", "key", "Escape"], check=False)
    closed = time.monotonic()
    time.sleep(SETTLE_SECONDS)
    cpu = at_rest(process, MAIN_SECONDS)[2]
    # The first nudge comes before the idle spotlight would open again.
    quiet_until = SETTLE_SECONDS + MAIN_SECONDS + 1
    assert quiet_until < IDLE_SPOTLIGHT_S, "the main view's window outlasts the idle spotlight's wait"
    for index, step in enumerate(range(quiet_until, seconds + 1, 10)):
        time.sleep(max(0.0, closed + step - time.monotonic()))
        subprocess.run([*xdotool, "721" if index % 2 == 0 else "720", "450"], check=False)
    time.sleep(max(0.0, closed + seconds - time.monotonic()))
    pss, private = memory_kib(descendants(process.pid))
    return cpu, (pss / 1024, private / 1024)


def measure_program(env):
    """Start-up, the main view at rest, the spotlight at rest, and the
    memory a minute after the spotlight closed."""
    process, startup_ms, started = start([str(BUILD / "quorvelle")], r"Successfully loaded state", env)
    time.sleep(SETTLE_SECONDS)
    main = at_rest(process, MAIN_SECONDS)
    # The idle spotlight opens 40 s after the last input (none came).
    time.sleep(max(0.0, started + IDLE_SPOTLIGHT_S + SETTLE_SECONDS - time.monotonic()))
    spotlight = at_rest(process, SPOTLIGHT_SECONDS)
    main_after_cpu, closed = after_spotlight(process, AFTER_SPOTLIGHT_S)
    # Unmapped from the shown window, as a window manager does with a window
    # on another workspace (not minimised first: the harder case).
    hide_and_show("org.quorvelle.Quorvelle", "windowunmap")
    time.sleep(3)
    hidden = at_rest(process, MINIMISED_SECONDS)
    hide_and_show("org.quorvelle.Quorvelle", "windowmap")
    time.sleep(3)
    # Under a full-screen window of another program, as under a video (with
    # the system's Python, which has GTK's bindings).
    cover = subprocess.Popen(["/usr/bin/python3", str(COVER_WINDOW), "cover", "#202020", "fullscreen"])
    time.sleep(3)
    covered = at_rest(process, MINIMISED_SECONDS)
    cover.terminate()
    cover.wait(timeout=10)
    time.sleep(3)
    hide_and_show("org.quorvelle.Quorvelle", "windowminimize")
    time.sleep(3)
    minimised = at_rest(process, MINIMISED_SECONDS)
    stop(process)
    # The main view at the spotlight's time since start: the mean of before and after.
    main_around_cpu = (main[2] + main_after_cpu) / 2
    return (startup_ms, *main, *spotlight, *closed, *minimised, *hidden, *covered, main_after_cpu,
            main_around_cpu)


# What the program sets for its page's engine (page_context.cpp), for the
# reference that runs as the program's page does.
PROGRAM_ENGINE = {"JSC_useJIT": "0", "JSC_numberOfGCMarkers": "1", "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR": "1"}


def measure_reference(flags, seconds, env):
    process, startup_ms, _ = start([str(BUILD / "bench/quorvelle-reference"), *flags], r"^loaded", env)
    time.sleep(5)
    figures = at_rest(process, seconds)
    stop(process)
    return (startup_ms, *figures)


def median_of(runs):
    return [statistics.median(values) for values in zip(*runs)]


def start_session_bus():
    """The session bus that GIO starts for this display on first use (there
    is no other here), started now, outside the control groups: it serves
    every process measured, and is no part of the first one to ask for it."""
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                    "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetId"],
                   capture_output=True, check=False)


def main():
    start_session_bus()
    home = tempfile.mkdtemp(prefix="quorvelle-bench-")
    state_dir = Path(home) / ".local/share/quorvelle"
    state_dir.mkdir(parents=True)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME="")
    program, direct, clock, clock_as_program, native = [], [], [], [], []
    peers = {name: [] for name in PEERS}
    for run in range(RUNS):
        (state_dir / "state.json").write_text(json.dumps(state_with_20_tasks()))
        program.append(measure_program(env))
        direct.append(measure_reference([], MAIN_SECONDS, env))
        clock.append(measure_reference(["--clock"], MAIN_SECONDS, env))
        clock_as_program.append(measure_reference(["--clock"], MAIN_SECONDS, dict(env, **PROGRAM_ENGINE)))
        native.append(measure_reference(["--native"], MAIN_SECONDS, env))
        for name, (command, window_class) in PEERS.items():
            figures = measure_peer(command, window_class, env)
            if figures is None:
                print(f"{name}: its window never showed; left out", file=sys.stderr)
            else:
                peers[name].append(figures)
        print(f"run {run + 1}/{RUNS} done", file=sys.stderr)

    p, d, c, ca, n = (median_of(runs) for runs in (program, direct, clock, clock_as_program, native))
    page = sum(len(gzip.compress(f.read_bytes(), 9)) for f in (ROOT / "dist").rglob("*") if f.is_file())
    rows = [
        ("start-up to hydrated / loaded (ms)", p[0], d[0], None),
        ("main view: memory, PSS (MiB)", p[1], d[1], 1.15),
        ("main view: memory, private (MiB)", p[2], d[2], 1.15),
        (f"main view: CPU over {MAIN_SECONDS} s (% of a core)", p[3], c[3], 1.5),
        ("spotlight: memory, PSS (MiB)", p[4], d[1], 1.15),
        ("spotlight: memory, private (MiB)", p[5], d[2], 1.15),
        (f"spotlight: CPU over {SPOTLIGHT_SECONDS} s (% of a core)", p[6], c[3], 1.5),
        (f"{AFTER_SPOTLIGHT_S} s after it closed: PSS (MiB)", p[7], d[1], 1.15),
        (f"{AFTER_SPOTLIGHT_S} s after it closed: private (MiB)", p[8], d[2], 1.15),
    ]
    print(f"\nmedian of {RUNS} runs, side by side with the reference painted the same way")
    print("(main view: painted directly, CPU against the reference showing a clock;")
    print(" spotlight: painted directly too, against the same)")
    print(f"{'figure':48} {'program':>9} {'reference':>10} {'ratio':>6} {'budget':>7}")
    for name, mine, limit, budget in rows:
        ratio = mine / limit if limit else float("nan")
        verdict = "" if budget is None else ("  met" if ratio <= budget else "  MISSED")
        shown = "" if budget is None else f"{budget:.2f}x"
        print(f"{name:48} {mine:9.2f} {limit:10.2f} {ratio:6.2f} {shown:>7}{verdict}")
    print(f"\nthe program's states against its main view (median of {RUNS} runs)")
    print(f"{'figure':48} {'state':>9} {'main view':>10} {'ratio':>6} {'goal':>7}")
    against_main = [
        ("spotlight: memory, PSS (MiB)", p[4], p[1], 1.1),
        ("spotlight: memory, private (MiB)", p[5], p[2], 1.1),
        ("spotlight: CPU, against the main view around it", p[6], p[19], 1.1),
        ("spotlight: CPU, against the main view before it", p[6], p[3], None),
        (f"{AFTER_SPOTLIGHT_S} s after it closed: PSS (MiB)", p[7], p[1], 1.05),
        (f"{AFTER_SPOTLIGHT_S} s after it closed: private (MiB)", p[8], p[2], 1.05),
    ]
    for name, mine, main_view, goal in against_main:
        ratio = mine / main_view if main_view else float("nan")
        if goal is None:
            print(f"{name:48} {mine:9.2f} {main_view:10.2f} {ratio:6.2f}  (for comparison)")
            continue
        verdict = "met" if ratio <= goal else "MISSED"
        print(f"{name:48} {mine:9.2f} {main_view:10.2f} {ratio:6.2f} {goal:6.2f}x  {verdict}")
    print(f"(the main view: {p[3]:.2f} % before the spotlight, {p[18]:.2f} % after it; around it,"
          f" their mean, {p[19]:.2f} %, median over the runs)")
    print(f"\nthe main view's CPU against a bare page rewriting a clock (goal {MAIN_VIEW_GOAL:.2f}x)")
    for name, limit in (("the bare page as WebKit runs it", c[3]),
                        ("the bare page with the program's engine settings", ca[3])):
        ratio = p[3] / limit if limit else float("nan")
        verdict = "met" if ratio <= MAIN_VIEW_GOAL else "MISSED"
        print(f"{name:48} {p[3]:9.2f} {limit:10.2f} {ratio:6.2f} {MAIN_VIEW_GOAL:6.2f}x  {verdict}")
    print(f"\nnobody looking: CPU over {MINIMISED_SECONDS} s (% of a core), goal {NATIVE_PEERS_CPU:.2f}"
          " (the native timers)")
    for name, cpu in (("minimised", p[11]), ("hidden (unmapped from the shown window)", p[14]),
                      ("hidden whole under a full-screen window", p[17])):
        verdict = "met" if cpu <= NATIVE_PEERS_CPU else "MISSED"
        print(f"{name:48} {cpu:9.2f}   {verdict}")
    print_peers(p, {name: median_of(runs) for name, runs in peers.items() if runs})
    print(f"{'reference empty page, PSS / private (MiB)':48} {d[1]:9.2f} {d[2]:10.2f}")
    print("for scale, the native limit: a GTK label showing the clock, no web view")
    print(f"{'native: memory, PSS / private (MiB)':48} {n[1]:9.2f} {n[2]:10.2f}")
    print(f"{f'native: CPU over {MAIN_SECONDS} s (% of a core)':48} {n[3]:9.2f}")
    print(f"{'page, gzipped (kB)':48} {page / 1000:9.1f}")


def print_peers(p, peers):
    """Each state: the program's PSS, private and CPU, each peer's, and the
    program's ratio against the lighter peer."""
    if not peers:
        print("native timers: none could be measured")
        return
    # (state, the program's figures, the peers' figures in that state)
    states = [
        ("shown (the program: main view)", p[1:4], 0),
        ("shown (the program: spotlight)", p[4:7], 0),
        ("minimised", p[9:12], 3),
        ("hidden", p[12:15], 6),
    ]
    names = list(peers)
    print(f"\nagainst the native timers, median of {RUNS} runs in the same run "
          "(PSS MiB / private MiB / CPU %)")
    print(f"{'state':32} {'program':>20} " + " ".join(f"{name:>22}" for name in names) + "  ratio to the lighter")
    for state, mine, at in states:
        theirs = [peers[name][at:at + 3] for name in names]
        lighter = [min(values[i] for values in theirs) for i in range(3)]
        ratio = " / ".join(f"{m / l:.1f}" if l > 0 else "-" for m, l in zip(mine, lighter))
        cells = " ".join(f"{v[0]:6.0f} /{v[1]:5.0f} /{v[2]:5.2f}".rjust(22) for v in theirs)
        print(f"{state:32} {mine[0]:6.0f} /{mine[1]:5.0f} /{mine[2]:5.2f} {cells}  {ratio}")


if __name__ == "__main__":
    main()

"""The CPU time of a process and of all it starts, ended threads included.

/proc's times come in clock ticks (10 ms here) and are read per process: over
30 s of a page at half a percent of a core, one tick is a sixteenth of the
figure, and a thread or process that ends in the window takes its time with
it. A control group counts every thread of everything started in it, ended
or not: in nanoseconds (cgroup v1's cpuacct) or microseconds (v2's
cpu.stat). Where no group can be made (not root, no such hierarchy), the
caller falls back on /proc.
"""
import itertools
import os
import time
from pathlib import Path

V1_CPUACCT = Path("/sys/fs/cgroup/cpuacct")
# A hybrid layout mounts v2 beside v1; a v2-only one at the root.
V2_ROOTS = (Path("/sys/fs/cgroup/unified"), Path("/sys/fs/cgroup"))
_names = itertools.count()


def _v1_seconds(path):
    return int((path / "cpuacct.usage").read_text()) / 1e9


def _v2_seconds(path):
    for line in (path / "cpu.stat").read_text().splitlines():
        key, value = line.split()
        if key == "usage_usec":
            return int(value) / 1e6
    raise OSError("cpu.stat has no usage_usec")


class CpuGroup:
    """A new control group to start a process in, or None where none can be made."""

    @staticmethod
    def make():
        name = f"quorvelle-bench-{os.getpid()}-{next(_names)}"
        candidates = [(V1_CPUACCT, _v1_seconds)] + [(root, _v2_seconds) for root in V2_ROOTS]
        for root, reader in candidates:
            if not (root / "cgroup.procs").exists():
                continue
            path = root / name
            try:
                path.mkdir()
                reader(path)
            except OSError:
                try:
                    path.rmdir()
                except OSError:
                    pass
                continue
            return CpuGroup(path, reader)
        return None

    def __init__(self, path, reader):
        self.path = path
        self._reader = reader

    def join(self):
        """Puts the calling process in the group (run in the child, before exec)."""
        (self.path / "cgroup.procs").write_text(str(os.getpid()))

    def seconds(self):
        """CPU seconds used in the group so far."""
        return self._reader(self.path)

    def remove(self):
        """Removes the group once everything in it has ended (a few seconds at most)."""
        deadline = time.monotonic() + 10
        while True:
            try:
                self.path.rmdir()
                return
            except OSError:
                if time.monotonic() > deadline:
                    return
                time.sleep(0.2)

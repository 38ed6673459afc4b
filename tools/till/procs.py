"""Processes that a program under Wine started, found by their Wine prefix, and waiting for a
condition."""
import os
import signal
import threading
import time
from pathlib import Path


def prefix_pids(prefix, image):
    """Unix ids of the processes of this executable running in this prefix (and no other)."""
    wanted = f"WINEPREFIX={prefix.path}".encode()
    pids = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            environ = (entry / "environ").read_bytes().split(b"\0")
            cmdline = (entry / "cmdline").read_bytes()
        except OSError:
            continue
        if wanted in environ and image.encode() in cmdline:
            pids.append(int(entry.name))
    return pids


def bridge_pids(prefix):
    """The bridge processes that an agent in this prefix started."""
    return prefix_pids(prefix, "pos-kopru.exe")


def resident_kib(pid):
    """Resident memory of a process in KiB, -1 when it cannot be read."""
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    except OSError:
        pass
    return -1


class ResidentPeak:
    """The highest resident memory (KiB) of a process while the with-block runs, sampled by a
    thread of its own: memory taken and given back within the block is seen too."""

    def __init__(self, pid, step=0.02):
        self.pid = pid
        self.step = step
        self.start = self.peak = resident_kib(pid)
        self._done = threading.Event()
        self._thread = threading.Thread(target=self._sample, daemon=True)

    def _sample(self):
        while not self._done.wait(self.step):
            self.peak = max(self.peak, resident_kib(self.pid))

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._done.set()
        self._thread.join()
        self.peak = max(self.peak, resident_kib(self.pid))

    @property
    def growth_kib(self):
        return self.peak - self.start


def wait_for(condition, timeout=60.0, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def kill_pids(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def bridge_served(prefix):
    """How many requests the bridges of this prefix have answered: each writes one "sonuç:"
    line to kopru.log per request. A request refused before the bridge adds none."""
    log = prefix.app_dir() / "kopru.log"
    if not log.exists():
        return 0
    return log.read_text(encoding="utf-8", errors="replace").count(" sonuç: ")


def wait_warm_bridge(prefix, timeout=30):
    """The one bridge an agent keeps warm in this prefix, once it runs; fails when none comes."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        pids = bridge_pids(prefix)
        if len(pids) == 1:
            return pids[0]
        time.sleep(0.05)
    raise AssertionError(f"no warm bridge within {timeout} s: {bridge_pids(prefix)}")


def kill_bridges(prefix):
    kill_pids(bridge_pids(prefix))

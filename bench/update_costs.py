#!/usr/bin/env python3
"""What the automatic updates cost under Wine, against a loopback feed written by python-tuf
(tools/publish_update.py, the test keys the build's root trusts):

- a check that finds nothing to take (metadata only: the next root version, absent, and
  timestamp.json, the rest only when it changed), the first one after start apart from the later
  ones;
- a check that finds a new 4 MiB release and downloads and verifies it (each run a new version,
  left waiting: the till is never idle long enough to switch);
- the installed agent's idle resident memory with updates off beside on (after a check).

Each time is that of "POST /update/check", which answers once the check and its download have
ended.

Usage: bench/update_costs.py [--runs N] [--size MiB]
Port 17788 must be free: run it in a network namespace of its own, e.g.
    unshare -n sh -c 'ip link set lo up && bench/update_costs.py'
"""
import argparse
import os
import statistics
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "e2e" / "update"))

from till import net  # noqa: E402
from till.procs import prefix_pids, resident_kib  # noqa: E402
from till.wine import WinePrefix  # noqa: E402
from update_till import INSTALLED, Feed, Till  # noqa: E402


def timed_check():
    started = time.monotonic()
    r = net.request("POST", "/update/check", timeout=300)
    took = (time.monotonic() - started) * 1000
    if r.status != 200:
        raise SystemExit(f"POST /update/check: {r.status} {r.body!r}")
    return took, r.json()


def settled_memory(prefix, seconds=5):
    """The agent's resident memory (MiB) once it has been left alone for `seconds`."""
    time.sleep(seconds)
    return resident_kib(prefix_pids(prefix, INSTALLED)[0]) / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--size", type=float, default=4, help="MiB of each release")
    args = parser.parse_args()
    work = Path(tempfile.mkdtemp(prefix="dravok-update-bench-"))
    prefix = WinePrefix().boot()
    feed = Feed(work)
    try:
        # Updates off: the same installed copy, its settings naming no feed.
        t = Till(prefix, feed, url="")
        t.start()
        memory_off = settled_memory(prefix)
        t.stop()

        # No automatic check and no switch by itself: only the checks asked for run.
        # A release not newer than the agent, so that a check finds nothing to take.
        release = work / "release.bin"
        release.write_bytes(b"MZ" + bytes(1022))
        feed.add_release(release, "0.0.1")
        t = Till(prefix, feed, first_check_minutes=600, idle_minutes=600)
        t.start()
        first, state = timed_check()
        if state["state"] != "idle":
            raise SystemExit(f"the first check: {state}")
        checks = [timed_check()[0] for _ in range(args.runs)]
        memory_on = settled_memory(prefix)

        downloads = []
        for n in range(args.runs):
            release.write_bytes(os.urandom(int(args.size * 1024 * 1024)))
            version = f"99.0.{n + 1}"
            feed.add_release(release, version)
            took, state = timed_check()
            if state["available"] != version:
                raise SystemExit(f"the release {version} was not taken: {state}")
            downloads.append(took)
        memory_after = settled_memory(prefix)
        t.stop()
    finally:
        feed.stop()
        prefix.stop()
    print(f"Checks under Wine against a loopback feed ({args.runs} runs each, median / longest)")
    print("| what | time |")
    print("| --- | --- |")
    print(f"| the first check after start, nothing to take (root, timestamp, snapshot, targets) "
          f"| {first:.1f} ms |")
    print(f"| a later check, nothing changed (the next root, absent, and timestamp.json) | {statistics.median(checks):.1f} / "
          f"{max(checks):.1f} ms |")
    print(f"| a check finding a new {args.size:g} MiB release, downloaded and verified | "
          f"{statistics.median(downloads):.1f} / {max(downloads):.1f} ms |")
    print(f"The agent's idle resident memory: updates off {memory_off:.1f} MiB, on (after a check) "
          f"{memory_on:.1f} MiB, after {args.runs} downloads {memory_after:.1f} MiB")


if __name__ == "__main__":
    main()

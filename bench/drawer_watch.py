#!/usr/bin/env python3
"""The drawer's watch under Wine: a network capture printer whose drawer pin flips at moments
spread over the agent's asking, and the time from each flip to its event at the client
("/drawer/watch"), median, p95 and the longest of N.

Usage: bench/drawer_watch.py [--flips N]
Port 17788 must be free: run it in a network namespace of its own, e.g.
    unshare -n sh -c 'ip link set lo up && bench/drawer_watch.py'
"""
import argparse
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))

from till import net  # noqa: E402
from till.agent import Agent  # noqa: E402
from till.capture_printer import CapturePrinter  # noqa: E402
from till.settings import set_network_printers  # noqa: E402
from till.wine import WinePrefix  # noqa: E402


def next_drawer_event(stream):
    while True:
        got = stream.next(timeout=30)
        if got is None:
            raise RuntimeError("the watch ended")
        if got[0] == "data":
            return got[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--flips", type=int, default=20)
    args = parser.parse_args()
    printer = CapturePrinter(port=0).start()
    prefix = WinePrefix().boot()
    set_network_printers(prefix, {"Mutfak": f"127.0.0.1:{printer.port}"})
    agent = Agent(prefix).start()
    delays = []
    try:
        with net.EventStream("/drawer/watch", {"printer": "Mutfak", "seconds": 3600}) as stream:
            assert next_drawer_event(stream)["drawer"] == "closed"
            for n in range(args.flips):
                # Flips at moments spread over the agent's 250 ms asking.
                time.sleep(0.3 + (n % 5) * 0.05)
                started = time.perf_counter()
                printer.set_drawer(n % 2 == 0)
                event = next_drawer_event(stream)
                delays.append(time.perf_counter() - started)
                assert event["drawer"] == ("open" if n % 2 == 0 else "closed"), event
    finally:
        agent.stop()
        prefix.stop()
        printer.stop()
    p95 = sorted(delays)[max(0, round(0.95 * len(delays)) - 1)]
    print(f"pin flip to its event at the client ({len(delays)}): median "
          f"{statistics.median(delays) * 1000:.0f} ms, p95 {p95 * 1000:.0f} ms, longest "
          f"{max(delays) * 1000:.0f} ms")


if __name__ == "__main__":
    main()

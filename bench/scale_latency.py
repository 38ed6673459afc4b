#!/usr/bin/env python3
"""How long "/scale/read" takes under Wine against the simulated scale on a pseudo-terminal:
median and p95 per scale type, for a scale that answers 20 ms after each prompt and for one that
streams a line every 100 ms. A read ends as soon as its reading is whole; the same figures with
the window run out come from an agent that always waits out its window (--baseline, e.g. a
dravok.exe built from an earlier commit), or, without one, are the window itself.

Usage: bench/scale_latency.py [--reads N] [--baseline path/to/older/dravok.exe]
Port 17788 must be free: run it in a network namespace of its own, e.g.
    unshare -n sh -c 'ip link set lo up && bench/scale_latency.py'
"""
import argparse
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))

from till.agent import Agent  # noqa: E402
from till.paths import DRAVOK_EXE  # noqa: E402
from till.scale import SCALE_COM, ScaleSim  # noqa: E402
from till.wine import WinePrefix  # noqa: E402

WINDOW_MS = 450
CASES = [
    # (label, request body, scale settings)
    ("w, answers after 20 ms", {"type": "w"}, {"delay_ms": 20}),
    ("enq, answers after 20 ms", {"type": "enq"}, {"delay_ms": 20, "ack": True}),
    ("ozel P CR LF, answers after 20 ms", {"type": "ozel", "command": "P\\r\\n"},
     {"delay_ms": 20}),
    ("surekli, a line every 100 ms", {"type": "surekli"}, {"stream": True, "period_ms": 100}),
]


def measure(exe, reads):
    prefix = WinePrefix().boot()
    sim = ScaleSim().start().attach(prefix, SCALE_COM)
    agent = Agent(prefix, exe=exe).start()
    figures = {}
    try:
        sim.add_to_serial_map(prefix)
        for label, body, settings in CASES:
            sim.set(**{"value": 1.234, "stream": False, "period_ms": 0, **settings})
            times = []
            for _ in range(reads):
                started = time.monotonic()
                r = agent.post("/scale/read", {"port": SCALE_COM, "timeout": WINDOW_MS, **body})
                times.append((time.monotonic() - started) * 1000)
                if r.status != 200 or r.json()["weight"] != 1.234:
                    raise SystemExit(f"{label}: {r.status} {r.body!r}")
            times.sort()
            figures[label] = (statistics.median(times), times[int(0.95 * (len(times) - 1))])
    finally:
        agent.stop()
        sim.detach(prefix)
        sim.stop()
        prefix.stop()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reads", type=int, default=40)
    parser.add_argument("--baseline", type=Path)
    args = parser.parse_args()
    now = measure(DRAVOK_EXE, args.reads)
    before = measure(args.baseline, args.reads) if args.baseline else None
    print(f"{args.reads} reads per type, window {WINDOW_MS} ms (milliseconds, median / p95)")
    print("| type | ends when whole | window run out |")
    print("| --- | --- | --- |")
    for label, (median, p95) in now.items():
        if before:
            b_median, b_p95 = before[label]
            old = f"{b_median:.0f} / {b_p95:.0f}"
        else:
            old = f"{WINDOW_MS} + handshake"
        print(f"| {label} | {median:.0f} / {p95:.0f} | {old} |")


if __name__ == "__main__":
    main()

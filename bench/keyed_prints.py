#!/usr/bin/env python3
"""Keyed and held receipts under Wine, to a network printer (a capture printer on loopback):

- the journal's cost: one 22-line receipt with a new Idempotency-Key each time beside the same
  receipt without one, interleaved, median and p95 of the agent's reply, and their difference;
- a held receipt's way back: a receipt refused for paper out with hold_seconds, then the
  printer's paper back: the time from that moment to the receipt at the printer, median, p95
  and the longest of N.

Usage: bench/keyed_prints.py [--prints N] [--holds N]
Port 17788 must be free: run it in a network namespace of its own, e.g.
    unshare -n sh -c 'ip link set lo up && bench/keyed_prints.py'
"""
import argparse
import statistics
import sys
import time
import uuid
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))

from till.agent import Agent  # noqa: E402
from till.capture_printer import CapturePrinter  # noqa: E402
from till.settings import set_network_printers  # noqa: E402
from till.wine import WinePrefix  # noqa: E402


def receipt(hold=None):
    job = {"printer": "Mutfak", "codepage": 13, "cut": True,
           "lines": [{"t": f"{n:02d} Mercimek çorbası      45,00"} for n in range(22)]}
    if hold:
        job["hold_seconds"] = hold
    return job


def p95(values):
    return sorted(values)[max(0, round(0.95 * len(values)) - 1)]


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def timed_print(agent, headers):
    started = time.perf_counter()
    r = agent.post("/print", receipt(), headers=headers)
    took = time.perf_counter() - started
    if r.status != 200:
        raise RuntimeError(f"print failed: {r.status} {r.body[:200]!r}")
    return took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prints", type=int, default=30)
    parser.add_argument("--holds", type=int, default=10)
    args = parser.parse_args()
    printer = CapturePrinter(port=0).start()
    prefix = WinePrefix().boot()
    set_network_printers(prefix, {"Mutfak": f"127.0.0.1:{printer.port}"})
    agent = Agent(prefix).start()
    try:
        for _ in range(3):  # the first receipts warm the way
            timed_print(agent, {})
        plain, keyed = [], []
        for _ in range(args.prints):
            plain.append(timed_print(agent, {}))
            keyed.append(timed_print(agent, {"Idempotency-Key": "bench-" + uuid.uuid4().hex}))
        print(f"unkeyed receipt: median {ms(statistics.median(plain))}, p95 {ms(p95(plain))}")
        print(f"keyed receipt:   median {ms(statistics.median(keyed))}, p95 {ms(p95(keyed))}")
        print(f"the journal's cost per keyed receipt: median "
              f"{ms(statistics.median(keyed) - statistics.median(plain))}, p95 "
              f"{ms(p95(keyed) - p95(plain))}")

        back = []
        for _ in range(args.holds):
            printer.clear()
            printer.set_status("paper_out")
            r = agent.post("/print", receipt(hold=600))
            if r.status != 202:
                raise RuntimeError(f"not held: {r.status} {r.body[:200]!r}")
            # Paper back at some moment of the agent's 2 s round, not just after its asking.
            time.sleep(0.5 + (len(back) % 4) * 0.4)
            started = time.perf_counter()
            printer.set_status("ready")
            if not printer.wait_for(1, 30):
                raise RuntimeError("the held receipt did not print within 30 s")
            back.append(time.perf_counter() - started)
        print(f"paper back to the held receipt at the printer ({args.holds}): median "
              f"{ms(statistics.median(back))}, p95 {ms(p95(back))}, longest {ms(max(back))}")
    finally:
        agent.stop()
        prefix.stop()
        printer.stop()


if __name__ == "__main__":
    main()

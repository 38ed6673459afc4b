#!/usr/bin/env python3
"""One receipt printed under Wine straight to a network printer and through the spooler and
CUPS, each to a capture printer on loopback: the agent's reply time and the time until the
printer has the whole receipt, median and p95 of 30 each. Beside them, "/printers" with one
network printer that is ready and one whose port refuses.

Usage: bench/network_print.py [--prints N]
Port 17788 must be free: run it in a network namespace of its own, e.g.
    unshare -n sh -c 'ip link set lo up && bench/network_print.py'
"""
import argparse
import socket
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))

from till.agent import Agent  # noqa: E402
from till.capture_printer import CapturePrinter  # noqa: E402
from till.cups import TillPrinter  # noqa: E402
from till.settings import set_network_printers  # noqa: E402
from till.wine import WinePrefix  # noqa: E402

RECEIPT = {"codepage": 13, "cut": True, "lines": [{"t": "FİŞ", "a": "c", "b": True}] +
           [{"t": f"Ürün {n:02d}                    {n},50"} for n in range(20)] +
           [{"t": "TOPLAM                  250,00", "b": True}]}


def figures(times):
    times = sorted(times)
    return statistics.median(times) * 1000, times[int(0.95 * (len(times) - 1))] * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prints", type=int, default=30)
    args = parser.parse_args()
    spooler = TillPrinter(queues=("Kasa",)).start()
    network = CapturePrinter(port=0).start()
    refusing = socket.socket()
    refusing.bind(("127.0.0.1", 0))
    prefix = WinePrefix()
    prefix.env = spooler.env(prefix.env)
    prefix.boot()
    set_network_printers(prefix, {"Mutfak": f"127.0.0.1:{network.port}",
                                  "Kapalı": f"127.0.0.1:{refusing.getsockname()[1]}"})
    agent = Agent(prefix).start()
    rows = []
    try:
        for label, name, capture in (("network printer", "Mutfak", network),
                                     ("spooler and CUPS", "Kasa", spooler.printers["Kasa"])):
            replies, arrivals = [], []
            agent.post("/print", dict(RECEIPT, printer=name))  # the first, not counted
            capture.wait_for(1, 60)
            for _ in range(args.prints):
                capture.clear()
                started = time.monotonic()
                r = agent.post("/print", dict(RECEIPT, printer=name), timeout=60)
                replied = time.monotonic()
                if r.status != 200:
                    raise SystemExit(f"{label}: {r.status} {r.body!r}")
                if len(capture.wait_for(1, 60)) != 1:
                    raise SystemExit(f"{label}: the receipt never arrived")
                arrivals.append(time.monotonic() - started)
                replies.append(replied - started)
            rows.append((label, figures(replies), figures(arrivals)))
        listings = []
        for _ in range(args.prints):
            started = time.monotonic()
            agent.get("/printers", timeout=60)
            listings.append(time.monotonic() - started)
    finally:
        agent.stop()
        prefix.stop()
        refusing.close()
        network.stop()
        spooler.stop()
    print(f"{args.prints} prints each of a {len(RECEIPT['lines'])}-line receipt (ms, median / p95)")
    print("| way to the printer | the agent's reply | the printer has the receipt |")
    print("| --- | --- | --- |")
    for label, (rm, rp), (am, ap) in rows:
        print(f"| {label} | {rm:.1f} / {rp:.1f} | {am:.1f} / {ap:.1f} |")
    lm, lp = figures(listings)
    print(f'"/printers" with a ready and a refusing network printer: {lm:.1f} / {lp:.1f} ms')


if __name__ == "__main__":
    main()

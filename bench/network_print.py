#!/usr/bin/env python3
"""One receipt printed under Wine straight to a network printer and through the spooler and
CUPS, each to a capture printer on loopback: the agent's reply time and the time until the
printer has the whole receipt, median and p95 of 30 each. Beside the network printer's, in the
same run and taken in turn with the agent's, its floor: the plainest Winsock client
(bench/floors/plain_printer_client.exe) connecting, asking DLE EOT 1, 2 and 4, sending the
same receipt's bytes and asking again, its questions one after each answer as the agent asks
them, and also all three in one write. Each is also timed as the printer sees it, from its
connection's start to the sender's close, the same clock for the agent and its floors. Beside
them, "/ping" (what an answer of the agent's HTTP costs alone) and "/printers" with one network
printer that is ready and one whose port refuses.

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
from till.paths import WINDOWS_BUILD  # noqa: E402
from till.settings import set_network_printers  # noqa: E402
from till.wine import WinePrefix  # noqa: E402

RECEIPT = {"codepage": 13, "cut": True, "lines": [{"t": "FİŞ", "a": "c", "b": True}] +
           [{"t": f"Ürün {n:02d}                    {n},50"} for n in range(20)] +
           [{"t": "TOPLAM                  250,00", "b": True}]}
PLAIN_CLIENT = WINDOWS_BUILD / "bench" / "floors" / "plain_printer_client.exe"


def figures(times):
    times = sorted(times)
    return statistics.median(times) * 1000, times[int(0.95 * (len(times) - 1))] * 1000


def floor(prefix, capture, receipt_file, count, at_once):
    """The plain client's times, each receipt to its close (seconds)."""
    capture.clear()
    args = [PLAIN_CLIENT, "127.0.0.1", str(capture.port), receipt_file, str(count)]
    out = prefix.run(args + (["at_once"] if at_once else []), timeout=300)
    times = [float(x) / 1000 for x in out.stdout.decode().split()]
    if len(times) != count or min(times) < 0:
        raise SystemExit(f"the plain client failed: {out.stdout!r} {out.stderr!r}")
    if len(capture.wait_for(count, 60)) != count:
        raise SystemExit("the plain client's receipts never all arrived")
    return times, list(capture.connection_seconds)


def agent_prints(agent, capture, name, count):
    """The agent's reply and the printer having the receipt, each print's (seconds)."""
    replies, arrivals, connections = [], [], []
    for _ in range(count):
        capture.clear()
        started = time.monotonic()
        r = agent.post("/print", dict(RECEIPT, printer=name), timeout=60)
        replied = time.monotonic()
        if r.status != 200:
            raise SystemExit(f"{name}: {r.status} {r.body!r}")
        if len(capture.wait_for(1, 60)) != 1:
            raise SystemExit(f"{name}: the receipt never arrived")
        arrivals.append(time.monotonic() - started)
        replies.append(replied - started)
        connections += capture.connection_seconds
    return replies, arrivals, connections


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prints", type=int, default=30)
    args = parser.parse_args()
    if not PLAIN_CLIENT.exists():
        raise SystemExit(f"{PLAIN_CLIENT} is missing: build the windows preset first")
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
    rows, floors = [], []
    try:
        # The network printer and its floors in blocks taken in turn, so that the machine's
        # moods fall on both alike.
        agent.post("/print", dict(RECEIPT, printer="Mutfak"))  # the first, not counted
        receipt_bytes = network.wait_for(1, 60)[0]
        (prefix.path / "drive_c" / "receipt.bin").write_bytes(receipt_bytes)
        replies, arrivals, held = [], [], []
        in_turn, in_turn_held, at_once, at_once_held = [], [], [], []
        left = args.prints
        while left > 0:
            block = min(10, left)
            left -= block
            r, a, c = agent_prints(agent, network, "Mutfak", block)
            replies += r
            arrivals += a
            held += c
            t, c = floor(prefix, network, "C:\\receipt.bin", block, at_once=False)
            in_turn += t
            in_turn_held += c
            t, c = floor(prefix, network, "C:\\receipt.bin", block, at_once=True)
            at_once += t
            at_once_held += c
        rows.append(("network printer", figures(replies), figures(arrivals), figures(held)))
        floors.append(("a plain client, each question after the answer before it",
                       figures(in_turn), figures(in_turn_held)))
        floors.append(("a plain client, the three questions in one write", figures(at_once),
                       figures(at_once_held)))

        agent.post("/print", dict(RECEIPT, printer="Kasa"))  # the first, not counted
        capture = spooler.printers["Kasa"]
        capture.wait_for(1, 60)
        replies, arrivals, _ = agent_prints(agent, capture, "Kasa", args.prints)
        rows.append(("spooler and CUPS", figures(replies), figures(arrivals), None))
        pings = []
        for _ in range(args.prints):
            started = time.monotonic()
            if agent.get("/ping").status != 200:
                raise SystemExit("/ping failed")
            pings.append(time.monotonic() - started)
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
    print(f"{args.prints} prints each of a {len(RECEIPT['lines'])}-line receipt "
          f"({len(receipt_bytes)} bytes; ms, median / p95)")
    print("| way to the printer | the agent's reply | the printer has the receipt "
          "| at the printer, connection to close |")
    print("| --- | --- | --- | --- |")
    for label, (rm, rp), (am, ap), at_printer in rows:
        held = f"{at_printer[0]:.2f} / {at_printer[1]:.2f}" if at_printer else ""
        print(f"| {label} | {rm:.2f} / {rp:.2f} | {am:.2f} / {ap:.2f} | {held} |")
    for label, (fm, fp), (hm, hp) in floors:
        print(f"| floor: {label} | | {fm:.2f} / {fp:.2f} (its own clock, connect to close) "
              f"| {hm:.2f} / {hp:.2f} |")
    pm, pp = figures(pings)
    print(f'"/ping": {pm:.2f} / {pp:.2f} ms')
    lm, lp = figures(listings)
    print(f'"/printers" with a ready and a refusing network printer: {lm:.1f} / {lp:.1f} ms')


if __name__ == "__main__":
    main()

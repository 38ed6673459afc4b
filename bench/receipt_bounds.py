#!/usr/bin/env python3
"""The bounds of one receipt under Wine, measured on the agent's resident memory (VmRSS):

- a long receipt: a "/print" body under 1 MiB of tall pictures (576 × 4096 black PNGs) to a
  network printer (a capture printer on loopback), then the longest receipt allowed (16,384
  dots): the reply, the bytes the printer got, the agent's peak during the request and its level
  a while after the reply (what it keeps for the status page);
- many small bodies with big pictures: 32 "/print/preview" at once, each a 43 KiB body holding one
  4096 × 4096 grey-and-alpha PNG of one colour: the replies and the agent's peak above its level
  before them.

--baseline runs the same against an older dravok.exe for comparison.

Usage: bench/receipt_bounds.py [--pictures N] [--baseline path/to/older/dravok.exe]
Port 17788 must be free: run it in a network namespace of its own, e.g.
    unshare -n sh -c 'ip link set lo up && bench/receipt_bounds.py'
"""
import argparse
import base64
import collections
import concurrent.futures
import json
import struct
import sys
import time
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))

from till import pictures  # noqa: E402
from till.agent import Agent  # noqa: E402
from till.capture_printer import CapturePrinter  # noqa: E402
from till.paths import DRAVOK_EXE  # noqa: E402
from till.procs import ResidentPeak, prefix_pids, resident_kib  # noqa: E402
from till.settings import set_network_printers  # noqa: E402
from till.wine import WinePrefix  # noqa: E402


def png_of_one_colour(width, height, color_type, pixel):
    """A PNG of `width` × `height` pixels, each `pixel` (bytes of the colour type's samples)."""
    packer = zlib.compressobj(9)
    row = b"\0" + pixel * width
    data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    header = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + pictures._chunk(b"IHDR", header) +
            pictures._chunk(b"IDAT", data) + pictures._chunk(b"IEND", b""))


def black(height):
    return {"image": base64.b64encode(png_of_one_colour(576, height, 0, b"\0")).decode(),
            "a": "c"}


def long_receipt(count):
    return {"printer": "Mutfak", "width": 48,
            "lines": [{"t": "UZUN FİŞ", "a": "c", "b": True}] + [black(4096)] * count}


def longest_allowed():
    """Three pictures of 4,096 rows, one of 3,976 and the end's feed: 16,384 dots."""
    return {"printer": "Mutfak", "width": 48, "lines": [black(4096)] * 3 + [black(3976)]}


def big_picture_body():
    picture = png_of_one_colour(4096, 4096, 4, b"\0\xff")
    return {"width": 48, "lines": [{"image": base64.b64encode(picture).decode()}]}


def agent_json(body):
    """The body as the client sends it."""
    return json.dumps(body).encode()


def mib(kib):
    return kib / 1024


def measure(exe, count):
    printer = CapturePrinter(port=0).start()
    prefix = WinePrefix().boot()
    set_network_printers(prefix, {"Mutfak": f"127.0.0.1:{printer.port}"})
    agent = Agent(prefix, exe=exe).start()
    figures = {}
    try:
        [pid] = prefix_pids(prefix, "talvoren-nimbrel.exe") or prefix_pids(prefix, "dravok.exe")
        for name, body in (("long", long_receipt(count)), ("longest", longest_allowed())):
            printer.clear()
            before = resident_kib(pid)
            with ResidentPeak(pid) as peak:
                r = agent.post("/print", body, timeout=300)
            time.sleep(3)  # a moment for the agent to give back what it no longer holds
            got = printer.wait_for(1, 5) if r.status == 200 else []
            figures[name] = (len(agent_json(body)), r.status, r.json().get("error", ""),
                             sum(len(d) for d in got), mib(before), mib(peak.peak),
                             mib(resident_kib(pid)))

        body = big_picture_body()
        figures["small body"] = len(agent_json(body))

        def status_of_one(_):
            try:
                return agent.post("/print/preview", body, timeout=300).status
            except OSError:  # dropped unanswered
                return None

        with ResidentPeak(pid) as peak, concurrent.futures.ThreadPoolExecutor(32) as pool:
            started = time.monotonic()
            statuses = list(pool.map(status_of_one, range(32)))
            took = time.monotonic() - started
        figures["32"] = (collections.Counter(statuses), took, mib(peak.growth_kib))
    finally:
        agent.stop()
        prefix.stop()
        printer.stop()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pictures", type=int, default=328)
    parser.add_argument("--baseline", type=Path)
    args = parser.parse_args()
    runs = [("this build", DRAVOK_EXE)] + ([("baseline", args.baseline)] if args.baseline else [])
    for label, exe in runs:
        f = measure(exe, args.pictures)
        for name, what in (("long", f"{args.pictures} pictures of 576 × 4096"),
                           ("longest", "the longest receipt allowed, 16,384 dots of pictures")):
            size, status, error, printed, before, peak, after = f[name]
            print(f"{label}: {what} in a {size / 1024:.0f} KiB body: {status} {error or ''}; the "
                  f"printer got {printed / 1e6:.2f} MB; resident {before:.1f} MiB before, "
                  f"{peak:.1f} MiB at the peak, {after:.1f} MiB 3 s after")
        counts, took, growth = f["32"]
        replies = ", ".join(f"{n} × {s}" for s, n in sorted(counts.items(), key=str))
        print(f"{label}: 32 previews at once of a {f['small body'] / 1024:.1f} KiB body with a "
              f"4096 × 4096 picture: {replies} in {took:.1f} s, peak +{growth:.0f} MiB")


if __name__ == "__main__":
    main()

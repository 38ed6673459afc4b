#!/usr/bin/env python3
"""Hostile and large pictures sent to dravok.exe under Wine as a receipt line's "image", through
"/print/preview": how long the refusal (or the picture) takes and the agent's peak resident memory
above its level before, sampled every 20 ms. Beside them a 576 × 200 logo as a shop sends it and
the largest picture allowed, 4096 × 4096.

Usage: bench/receipt_pictures.py [--runs N]
Port 17788 must be free: run it in a network namespace of its own, e.g.
    unshare -n sh -c 'ip link set lo up && bench/receipt_pictures.py'
"""
import argparse
import base64
import statistics
import sys
import time
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))

from till import pictures  # noqa: E402
from till.agent import Agent  # noqa: E402
from till.procs import ResidentPeak, prefix_pids  # noqa: E402
from till.wine import WinePrefix  # noqa: E402

# A real 16 × 16 baseline JPEG (the fuzz corpus's seed, after its two selector bytes).
SMALL_JPEG = (ROOT / "tests/fuzz/corpus/receipt_codes_fuzz/image_jpeg_text").read_bytes()[2:]


def jpeg_claiming(width, height, keep=None):
    """SMALL_JPEG with its frame header claiming `width` × `height`, cut after `keep` bytes."""
    data = bytearray(SMALL_JPEG)
    sof = data.index(b"\xff\xc0")
    data[sof + 5:sof + 9] = height.to_bytes(2, "big") + width.to_bytes(2, "big")
    return bytes(data[:keep] if keep else data)


def png_of_rows(width, rows):
    """An 8-bit grey PNG of the given rows of pixels, packed a row at a time."""
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(b"\0" + row) for row in rows) + packer.flush()
    return (pictures.png_header(width, len(rows)) + pictures._chunk(b"IDAT", data) +
            pictures._chunk(b"IEND", b""))


def png_inflating(width, height, unpacked):
    """A valid header for `width` × `height` whose data unpacks to `unpacked` zero bytes."""
    packer = zlib.compressobj(9)
    block = bytes(1 << 20)
    data = b"".join(packer.compress(block) for _ in range(unpacked >> 20)) + packer.flush()
    return (pictures.png_header(width, height) + pictures._chunk(b"IDAT", data) +
            pictures._chunk(b"IEND", b""))


def cases():
    squares = [bytes([0] * 64 + [255] * 64) * 32, bytes([255] * 64 + [0] * 64) * 32]
    white = png_of_rows(4096, [squares[(y // 64) % 2] for y in range(4096)])
    return [
        ("576 × 200 logo", pictures.png(576, 200, lambda x, y: 0 if (x // 24 + y // 24) % 2
                                       else (x * 255) // 575)),
        ("4096 × 4096 PNG, the largest allowed", white),
        ("PNG header claiming 100000 × 100000", pictures.png_claiming(100000, 100000)),
        ("JPEG header claiming 65000 × 65000", jpeg_claiming(65000, 65000)),
        ("16 × 16 PNG unpacking to 700 MiB", png_inflating(16, 16, 700 << 20)),
        ("4096 × 4096 PNG cut after its first 4 KiB", white[:4096]),
        ("4096 × 4096 JPEG cut after its tables", jpeg_claiming(4096, 4096, keep=len(SMALL_JPEG) // 2)),
    ]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    prefix = WinePrefix().boot()
    agent = Agent(prefix).start()
    try:
        [pid] = prefix_pids(prefix, "dravok.exe")
        print("| picture | body | reply | time (median of %d) | peak memory above before |"
              % args.runs)
        print("| --- | --- | --- | --- | --- |")
        for name, data in cases():
            body = {"width": 48, "lines": [{"image": base64.b64encode(data).decode(), "a": "c"}]}
            times, peaks, reply = [], [], None
            for _ in range(args.runs):
                with ResidentPeak(pid) as peak:
                    started = time.monotonic()
                    r = agent.post("/print/preview", body, timeout=120)
                    times.append(time.monotonic() - started)
                peaks.append(peak.growth_kib / 1024)
                reply = "200 (picture)" if r.status == 200 else "%d %s" % (
                    r.status, r.json().get("error", ""))
            size = len(body["lines"][0]["image"])
            print(f"| {name} | {size / 1024:.0f} KiB | {reply} | "
                  f"{statistics.median(times) * 1000:.1f} ms | +{max(peaks):.1f} MiB |")
    finally:
        agent.stop()
        prefix.stop()


if __name__ == "__main__":
    main()

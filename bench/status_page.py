#!/usr/bin/env python3
"""What the status page costs under Wine with the bridge's journal at its retention floor: 10,000
keys of eight lines each (about 80,000 lines, 11.5 MB). One "GET /" (median of 10), then 16 and
32 at once: the time until the last one is answered and the agent's peak resident memory above
its level before them. --baseline runs the same against an older dravok.exe for comparison.

Usage: bench/status_page.py [--baseline path/to/older/dravok.exe]
Port 17788 must be free: run it in a network namespace of its own, e.g.
    unshare -n sh -c 'ip link set lo up && bench/status_page.py'
"""
import argparse
import concurrent.futures
import json
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))

from till.agent import Agent  # noqa: E402
from till.paths import DRAVOK_EXE  # noqa: E402
from till.procs import ResidentPeak, prefix_pids  # noqa: E402
from till.wine import WinePrefix  # noqa: E402

KEYS = 10_000


def journal_text():
    """Eight lines a key, as a card sale leaves them."""
    lines = []
    for i in range(KEYS):
        key = f"sepet-{i:032x}"
        t = 1_765_000_000 + i

        def line(step, **fields):
            lines.append(json.dumps({"key": key, "step": step, "time": t, **fields},
                                    ensure_ascii=False, sort_keys=True, separators=(",", ":")))
        line("received", action="sale", amount="15", method="card",
             digest="sha1:" + "ab" * 20)
        line("opened", receipt_no=str(i % 900 + 1), z_no="42")
        line("lines", count=1)
        line("payment", amount="000000001500", type="2")
        line("answered", code=0, taken=True, auth_code="123456")
        line("closing")
        line("closed")
        line("reply", reply={
            "auth_code": "123456", "card_no": "454360******1234", "fiscal_id": "JH20000123",
            "app_version": "1.0", "ecr_mode": "Satış modu", "tran_status": "Fiş kapalı",
            "message": f"Kart ödemesi alındı, yazarkasa fişi kesildi (Z 42 / fiş {i % 900 + 1}).",
            "receipt_no": str(i % 900 + 1), "status": "paid", "z_no": "42"})
    return "\n".join(lines) + "\n"


def measure(exe, text):
    prefix = WinePrefix().boot()
    app = prefix.app_dir()
    app.mkdir(parents=True, exist_ok=True)
    (app / "satis-gunlugu.jsonl").write_text(text, encoding="utf-8")
    agent = Agent(prefix, exe=exe).start()
    figures = {}
    try:
        # An agent started from elsewhere than a build may install itself and serve from there.
        [pid] = prefix_pids(prefix, "talvoren-nimbrel.exe") or prefix_pids(prefix, "dravok.exe")
        times = []
        for _ in range(10):
            started = time.monotonic()
            r = agent.get("/", timeout=300)
            times.append(time.monotonic() - started)
            assert r.status == 200 and "Son anahtarlı" in r.body.decode("utf-8"), r.status
        figures["one"] = statistics.median(times) * 1000
        def status_of_one(_):
            try:
                return agent.get("/", timeout=300).status
            except OSError:  # dropped unanswered
                return None

        for n in (16, 32):
            with ResidentPeak(pid) as peak, concurrent.futures.ThreadPoolExecutor(n) as pool:
                started = time.monotonic()
                statuses = list(pool.map(status_of_one, range(n)))
                took = time.monotonic() - started
            figures[n] = (took, peak.growth_kib / 1024, statuses.count(200))
    finally:
        agent.stop()
        prefix.stop()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--baseline", type=Path)
    args = parser.parse_args()
    text = journal_text()
    print(f"journal: {KEYS} keys, {text.count(chr(10))} lines, {len(text.encode()) / 1e6:.1f} MB")
    runs = [("this build", DRAVOK_EXE)] + ([("baseline", args.baseline)] if args.baseline else [])
    print("| agent | one GET / (median of 10) | 16 at once | 32 at once |")
    print("| --- | --- | --- | --- |")
    for label, exe in runs:
        f = measure(exe, text)
        cells = [f"{f[n][0]:.2f} s, +{f[n][1]:.1f} MiB peak, {f[n][2]}/{n} answered"
                 for n in (16, 32)]
        print(f"| {label} | {f['one']:.1f} ms | {cells[0]} | {cells[1]} |")


if __name__ == "__main__":
    main()

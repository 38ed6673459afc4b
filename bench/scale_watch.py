#!/usr/bin/env python3
"""The live weight's delay under Wine against the simulated scale on a pseudo-terminal: from the
moment the scale has sent its first reading of a new weight (the simulator tells when its last
byte went out) to that reading's event at the client of "/scale/watch", median and p95 per
scale type. The scale's own reply time (its 20 ms pause and about 20 ms to send a reading at
9600 baud) comes before that moment and is not counted; the goal is under 100 ms. Beside it,
the time from the weight's change on the scale, which adds the exchange under way then (a
prompted scale) or the wait for its next line (a streaming one).

Last, the agent's resident memory over one long watch of a scale that streams back to back
while its weight changes every 100 ms: the memory must not grow with the length of a watch.

Usage: bench/scale_watch.py [--changes N] [--long SECONDS]
Port 17788 must be free: run it in a network namespace of its own, e.g.
    unshare -n sh -c 'ip link set lo up && bench/scale_watch.py'
"""
import argparse
import statistics
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))

from till import net  # noqa: E402
from till.agent import Agent  # noqa: E402
from till.procs import prefix_pids, resident_kib  # noqa: E402
from till.scale import SCALE_COM, ScaleSim  # noqa: E402
from till.wine import WinePrefix  # noqa: E402

CASES = [
    # (label, request body, scale settings)
    ("w, answers after 20 ms", {"type": "w"}, {"delay_ms": 20}),
    ("enq, answers after 20 ms", {"type": "enq"}, {"delay_ms": 20, "ack": True}),
    ("surekli, a line every 100 ms", {"type": "surekli"}, {"stream": True, "period_ms": 100}),
    ("surekli, lines back to back", {"type": "surekli"}, {"stream": True, "period_ms": 0}),
]


def figures(times):
    times = sorted(times)
    return statistics.median(times), times[int(0.95 * (len(times) - 1))]


def delays(sim, body, changes):
    """The delays of each of `changes` new weights, in milliseconds: from the scale's reading
    sent, and from the change."""
    out, since_change = [], []
    with net.EventStream("/scale/watch", {"port": SCALE_COM, "seconds": 120, **body}) as stream:
        if stream.status != 200:
            raise SystemExit(f"{body}: {stream.status} {stream.reply.body!r}")
        for n in range(changes):
            value = round(1 + n * 0.005, 3)
            changed = time.monotonic()
            sim.show(value)
            while True:
                event = stream.next(timeout=10)
                if event is None:
                    raise SystemExit(f"{body}: the stream ended")
                if event[0] == "data" and event[1].get("weight") == value:
                    arrived = time.monotonic()
                    break
            # The simulator notes the time once its line thread is back from pacing the bytes.
            deadline = time.monotonic() + 1
            while (sent := sim.first_sent()) is None and time.monotonic() < deadline:
                time.sleep(0.005)
            if sent is None:
                raise SystemExit(f"{body}: the simulator did not say when it sent {value}")
            out.append((arrived - sent) * 1000)
            since_change.append((arrived - changed) * 1000)
    return out, since_change


def memory_over_a_watch(prefix, sim, seconds):
    """The agent's resident memory (MiB) 5 s into a watch of `seconds` and at its end, and the
    number of readings the client got."""
    pid = prefix_pids(prefix, "dravok.exe")[0]
    sim.set(stream=True, period_ms=0)
    body = {"port": SCALE_COM, "type": "surekli", "seconds": seconds}
    readings, early = 0, None
    done = threading.Event()

    def change():
        n = 0
        while not done.wait(0.1):
            n += 1
            sim.show(round(1 + (n % 500) * 0.001, 3), stable=n % 2 == 0)

    changer = threading.Thread(target=change, daemon=True)
    started = time.monotonic()
    with net.EventStream("/scale/watch", body) as stream:
        changer.start()
        while (event := stream.next(timeout=15)) is not None:
            readings += event[0] == "data"
            if early is None and time.monotonic() - started >= 5:
                early = resident_kib(pid) / 1024
    done.set()
    changer.join()
    return early, resident_kib(pid) / 1024, readings


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--changes", type=int, default=40)
    parser.add_argument("--long", type=int, default=120, help="seconds of the long watch")
    args = parser.parse_args()
    prefix = WinePrefix().boot()
    sim = ScaleSim().start().attach(prefix, SCALE_COM)
    agent = Agent(prefix).start()
    rows = []
    try:
        sim.add_to_serial_map(prefix)
        for label, body, settings in CASES:
            sim.set(**{"stream": False, "period_ms": 0, **settings})
            time.sleep(0.5)  # a watch let go of a moment ago may still hold the port
            after_sent, after_change = delays(sim, body, args.changes)
            rows.append((label, figures(after_sent), figures(after_change)))
        time.sleep(0.5)
        memory = memory_over_a_watch(prefix, sim, args.long)
    finally:
        agent.stop()
        sim.detach(prefix)
        sim.stop()
        prefix.stop()
    print(f"{args.changes} weight changes per scale type, to the reading's event at the client "
          "(ms, median / p95)")
    print("| scale | from the scale's last byte of the reading | from the change on the scale |")
    print("| --- | --- | --- |")
    for label, (sm, sp), (cm, cp) in rows:
        print(f"| {label} | {sm:.1f} / {sp:.1f} | {cm:.1f} / {cp:.1f} |")
    early, late, readings = memory
    print(f"A {args.long} s watch of a scale streaming back to back, its weight changing every "
          f"100 ms: {readings} readings sent; the agent's resident memory {early:.1f} MiB after "
          f"5 s, {late:.1f} MiB at the end")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""What monitoring costs under Wine: one "/health" and one "/metrics" (median and p95 of N, on
one kept-alive connection, with "/ping" on it as the floor), idle; then the same while clients send about 1,000 "/ping" a second; then "/health" while a
network printer is silent (its every answer waits out its limit), another cannot be reached and a
scale read waits out its 3-second window on a scale that never answers.

Usage: bench/health_metrics.py [--calls N]
Port 17788 must be free: run it in a network namespace of its own, e.g.
    unshare -n sh -c 'ip link set lo up && bench/health_metrics.py'
"""
import argparse
import http.client
import multiprocessing
import statistics
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))

from till import net  # noqa: E402
from till.agent import Agent  # noqa: E402
from till.capture_printer import CapturePrinter  # noqa: E402
from till.scale import SCALE_COM, ScaleSim  # noqa: E402
from till.settings import set_network_printers  # noqa: E402
from till.wine import WinePrefix  # noqa: E402


def timed(conn, path, calls):
    """Milliseconds of each of `calls` GETs of `path` on one kept-alive connection."""
    times = []
    for _ in range(calls):
        started = time.perf_counter()
        conn.request("GET", path)
        r = conn.getresponse()
        r.read()
        times.append((time.perf_counter() - started) * 1000)
        if r.status != 200:
            raise SystemExit(f"{path}: {r.status}")
    return times


def figures(times):
    times = sorted(times)
    return f"median {statistics.median(times):.2f} ms, p95 {times[int(0.95 * (len(times) - 1))]:.2f} ms"


def ping_load(rate, stop, sent):
    """Sends "/ping" at about `rate` a second on one kept-alive connection until `stop`."""
    conn = http.client.HTTPConnection(net.AGENT_HOST, net.AGENT_PORT, timeout=30)
    step = 1 / rate
    due = time.perf_counter()
    while not stop.is_set():
        conn.request("GET", "/ping")
        conn.getresponse().read()
        with sent.get_lock():
            sent.value += 1
        due += step
        pause = due - time.perf_counter()
        if pause > 0:
            time.sleep(pause)
    conn.close()


class PingLoad:
    """Clients in processes of their own (not this one's interpreter lock) that send "/ping"
    at about `rate` a second in all."""

    def __init__(self, rate=1000, clients=4):
        self.stop = multiprocessing.Event()
        self.sent = multiprocessing.Value("i", 0)
        self.processes = [multiprocessing.Process(target=ping_load,
                                                  args=(rate / clients, self.stop, self.sent))
                          for _ in range(clients)]

    def __enter__(self):
        self.started = time.perf_counter()
        for p in self.processes:
            p.start()
        time.sleep(0.5)  # under way
        return self

    def __exit__(self, *exc):
        self.stop.set()
        for p in self.processes:
            p.join()
        self.rate = self.sent.value / (time.perf_counter() - self.started)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calls", type=int, default=200)
    args = parser.parse_args()
    kitchen = CapturePrinter(port=0).start()
    silent = CapturePrinter(port=0).start()
    silent.set_status("silent")
    prefix = WinePrefix().boot()
    sim = ScaleSim().start().attach(prefix, SCALE_COM)
    set_network_printers(prefix, {"Mutfak": f"127.0.0.1:{kitchen.port}",
                                  "Sessiz": f"127.0.0.1:{silent.port}",
                                  "Kapalı": f"127.0.0.1:{net.free_port()}"})
    agent = Agent(prefix).start()
    try:
        sim.add_to_serial_map(prefix)
        conn = http.client.HTTPConnection(net.AGENT_HOST, net.AGENT_PORT, timeout=30)
        timed(conn, "/health", 20)  # warm
        print(f"idle: /health {figures(timed(conn, '/health', args.calls))}; "
              f"/metrics {figures(timed(conn, '/metrics', args.calls))}; "
              f"/ping beside them {figures(timed(conn, '/ping', args.calls))}")
        with PingLoad() as load:
            health = timed(conn, "/health", args.calls)
            metrics = timed(conn, "/metrics", args.calls)
            ping = timed(conn, "/ping", args.calls)
        print(f"beside {load.rate:.0f} /ping a second: /health {figures(health)}; "
              f"/metrics {figures(metrics)}; /ping {figures(ping)}")
        sim.set(silent=True)
        reading = threading.Thread(target=agent.post, args=(
            "/scale/read", {"port": SCALE_COM, "type": "w", "timeout": 3000}),
            kwargs={"timeout": 30})
        listing = threading.Thread(target=agent.get, args=("/printers",), kwargs={"timeout": 30})
        reading.start()
        listing.start()
        time.sleep(0.2)  # both under way
        started = time.perf_counter()
        during = timed(conn, "/health", 20)
        took = time.perf_counter() - started
        reading.join()
        listing.join()
        print(f"while a scale read waits out 3 s and the printer list asks a silent and an "
              f"unreachable printer: /health {figures(during)} (20 calls in {took * 1000:.0f} ms)")
    finally:
        agent.stop()
        sim.detach(prefix)
        sim.stop()
        prefix.stop()
        kitchen.stop()
        silent.stop()


if __name__ == "__main__":
    main()

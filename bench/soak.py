#!/usr/bin/env python3
"""Load and soak run: the agent serves "/ping", "/printers", "/print" to the capture printer,
concurrent scale reads and terminal tests for a set time, against the simulated till. Reports
requests served and failed per kind, and the agent's resident memory at start, after the first
minute and at the end. Prints figures; a failed request also makes the exit status 1.

Usage: bench/soak.py [--wine] [--minutes N] [--exe path/to/native/dravok]

Natively (the default) the agent is build/native/agent/dravok with its native bridge; the native
build has no print spooler, so "/print" is left out there, and scale reads need root (the scale's
pseudo-terminal is linked as /dev/COM97 for the run). With --wine it is dravok.exe in a Wine
prefix of its own with a CUPS queue "Kasa" feeding a capture printer. Port 17788 must be free:
run it in a network namespace of its own, e.g.
    unshare -n sh -c 'ip link set lo up && bench/soak.py --minutes 10'
"""
import argparse
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))

from till import net  # noqa: E402
from till.process import end_process, stop_all  # noqa: E402
from till.procs import prefix_pids, resident_kib  # noqa: E402
from till.register import RegisterSim  # noqa: E402
from till.scale import ScaleSim  # noqa: E402

NATIVE_EXE = ROOT / "build" / "native" / "agent" / "dravok"
NATIVE_COM = "COM97"


class Tally:
    """Requests of one kind: how many were served as expected, how many were not, and the first
    few ways they were not."""

    def __init__(self, name):
        self.name = name
        self.served = 0
        self.failed = 0
        self.examples = []
        self.lock = threading.Lock()

    def count(self, ok, detail=""):
        with self.lock:
            if ok:
                self.served += 1
            else:
                self.failed += 1
                if len(self.examples) < 3:
                    self.examples.append(detail)


def post(conn, path, body):
    conn.request("POST", path, body=json.dumps(body).encode(),
                 headers={"Content-Type": "application/json"})
    r = conn.getresponse()
    return r.status, r.read()


def get(conn, path):
    conn.request("GET", path)
    r = conn.getresponse()
    return r.status, r.read()


def loop(stop, tally, call, pause=0.0, timeout=30.0):
    """Calls call(conn) until stop is set, over one keep-alive connection, opened again after
    any failure. call returns (ok, detail)."""
    conn = None
    while not stop.is_set():
        try:
            if conn is None:
                conn = http.client.HTTPConnection(net.AGENT_HOST, net.AGENT_PORT, timeout=timeout)
            ok, detail = call(conn)
        except (OSError, http.client.HTTPException) as e:
            ok, detail = False, f"{type(e).__name__}: {e}"
        tally.count(ok, detail)
        if not ok and conn is not None:
            conn.close()
            conn = None
        if pause:
            stop.wait(pause)
    if conn is not None:
        conn.close()


def expect(status, body, wanted=200):
    try:
        ok = status == wanted and json.loads(body).get("ok") is True
    except ValueError:
        ok = False
    return ok, f"{status} {body[:200]!r}"


class NativeTill:
    def __init__(self, stack, exe):
        self.home = tempfile.mkdtemp(prefix="dravok-soak-")
        stack.append(lambda: shutil.rmtree(self.home, ignore_errors=True))
        self.register = RegisterSim().start()
        stack.append(self.register.stop)
        self.com = None
        if os.geteuid() == 0:
            self.scale = ScaleSim(value=1.234).start()
            stack.append(self.scale.stop)
            link = Path("/dev") / NATIVE_COM
            if link.is_symlink():
                link.unlink()
            link.symlink_to(self.scale.pty)
            stack.append(lambda: link.unlink(missing_ok=True))
            self.com = NATIVE_COM
        env = dict(os.environ, LOCALAPPDATA=self.home)
        self.proc = subprocess.Popen([str(exe), "--sessiz"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stack.append(self.stop)
        if not net.wait_serving(30):
            raise SystemExit("the agent did not start serving")
        self.pid = self.proc.pid
        self.printer = None

    def stop(self):
        end_process(self.proc, lambda: net.request("POST", "/quit", timeout=5), timeout=15)


class WineTill:
    def __init__(self, stack):
        from till.agent import Agent
        from till.cups import TillPrinter
        from till.wine import WinePrefix

        self.printer = TillPrinter(("Kasa",))
        self.printer.start()
        stack.append(self.printer.stop)
        self.prefix = WinePrefix()
        self.prefix.env = self.printer.env(self.prefix.env)
        self.prefix.boot()
        stack.append(self.prefix.stop)
        self.register = RegisterSim().start()
        stack.append(self.register.stop)
        self.scale = ScaleSim(value=1.234).start().attach(self.prefix)
        stack.append(self.scale.stop)
        self.agent = Agent(self.prefix).start()
        stack.append(self.agent.stop)
        self.scale.add_to_serial_map(self.prefix)
        self.com = self.scale.com
        pids = prefix_pids(self.prefix, "dravok.exe")
        if len(pids) != 1:
            raise SystemExit(f"expected one dravok.exe process in the prefix, found {pids}")
        self.pid = pids[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", action="store_true", help="dravok.exe under Wine")
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--exe", type=Path, default=NATIVE_EXE, help="the native agent")
    args = parser.parse_args()
    if net.port_open(net.AGENT_PORT):
        raise SystemExit("port 17788 is taken: run this in a network namespace of its own")

    stack = []
    try:
        till = WineTill(stack) if args.wine else NativeTill(stack, args.exe)
        terminal = {"conn": "ethernet", "ip": "127.0.0.1", "port": till.register.port}
        tallies = {}
        stop = threading.Event()
        threads = []

        def run(name, call, copies=1, pause=0.0):
            tally = tallies.setdefault(name, Tally(name))
            for _ in range(copies):
                threads.append(threading.Thread(target=loop, args=(stop, tally, call, pause)))

        run("/ping", lambda c: expect(*get(c, "/ping")), copies=2)
        run("/printers", lambda c: expect(*get(c, "/printers")), pause=0.5)
        if till.printer is not None:
            receipt = {"printer": "Kasa", "cut": True,
                       "lines": [{"t": "SOĞUK ÇAY", "a": "c", "b": True},
                                 {"t": "2 x 12,50 ₺ = 25,00 ₺", "a": "r"}]}
            run("/print", lambda c: expect(*post(c, "/print", receipt)), pause=1.0)
        if till.com:
            scale = {"port": till.com, "type": "w", "timeout": 1500}
            run("/scale/read", lambda c: expect(*post(c, "/scale/read", scale)), copies=2,
                pause=0.2)
        run("/terminal/test", lambda c: expect(*post(c, "/terminal/test", terminal)), pause=2.0)

        samples = []  # (seconds since start, KiB)
        began = time.monotonic()
        for t in threads:
            t.start()
        end = began + args.minutes * 60
        while time.monotonic() < end:
            samples.append((time.monotonic() - began, resident_kib(till.pid)))
            time.sleep(min(5.0, max(0.0, end - time.monotonic())))
        samples.append((time.monotonic() - began, resident_kib(till.pid)))
        stop.set()
        for t in threads:
            t.join(60)
        took = time.monotonic() - began

        failed = sum(t.failed for t in tallies.values())
        mode = "Wine" if args.wine else "native"
        print(f"soak, {mode}, {took / 60:.1f} min")
        for t in tallies.values():
            print(f"  {t.name:<15} {t.served:>9} served  {t.failed:>4} failed  "
                  f"({t.served / took:.1f}/s)")
            for e in t.examples:
                print(f"      {e}")
        if till.printer is not None:
            till.printer.settle()
            arrived = len(till.printer.printers["Kasa"].documents)
            sent = tallies["/print"].served
            print(f"  receipts at the capture printer: {arrived} of {sent} accepted")
            failed += arrived != sent
        first = samples[0][1]
        minute = next((kib for s, kib in samples if s >= 60), samples[-1][1])
        last = samples[-1][1]
        peak = max(kib for _, kib in samples)
        print(f"  resident memory: start {first / 1024:.2f} MiB, after 1 min {minute / 1024:.2f}"
              f" MiB, end {last / 1024:.2f} MiB, peak {peak / 1024:.2f} MiB; growth from the"
              f" first minute to the end {(last - minute) / 1024:+.2f} MiB")
        return 1 if failed else 0
    finally:
        stop_all(stack, "stopping")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""What the cashier waits for, under Wine against the simulated till, each figure beside its
floor measured in the same run (median of --runs, 30 by default; the simulators answer at once
unless said):

  - the first card sale after the agent starts (its warm bridge up) and after "release", beside
    later sales;
  - the first receipt after the agent starts, beside later receipts;
  - a reading of type "w" and of type "enq", the scale answering 20 ms after each prompt, beside
    the plainest client of the same port (bench/floors/plain_scale_client.exe);
  - start to the first answered "/ping", and the resident memory idle, beside the smallest
    Winsock server (bench/floors/plain_server.exe), whose memory is also taken once it has
    loaded the spooler as the agent's start-up does (--printers).

Prints the table as Markdown. Build the windows preset first.
Usage: bench/till_speed.py [--runs N]
Port 17788 must be free: run it in a network namespace of its own, e.g.
    unshare -n sh -c 'ip link set lo up && bench/till_speed.py'
"""
import argparse
import http.client
import shutil
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))

from till import net  # noqa: E402
from till.agent import Agent  # noqa: E402
from till.cups import TillPrinter  # noqa: E402
from till.paths import DRAVOK_EXE, WINDOWS_BUILD  # noqa: E402
from till.procs import prefix_pids, resident_kib, wait_warm_bridge  # noqa: E402
from till.register import RegisterSim  # noqa: E402
from till.scale import SCALE_COM, ScaleSim  # noqa: E402
from till.wine import WinePrefix  # noqa: E402

FLOORS = WINDOWS_BUILD / "bench" / "floors"
PLAIN_SERVER = FLOORS / "plain_server.exe"
PLAIN_SCALE_CLIENT = FLOORS / "plain_scale_client.exe"
RECEIPT = {"printer": "Kasa", "codepage": 13, "cut": True,
           "lines": [{"t": "FİŞ", "a": "c", "b": True}] +
                    [{"t": f"Ürün {n:02d}                    {n},50"} for n in range(20)]}


def median(values):
    return statistics.median(values)


def timed(call):
    started = time.monotonic()
    call()
    return (time.monotonic() - started) * 1000


def first_ping(timeout=30):
    """Milliseconds from now to the first "/ping" answered, asking again at once."""
    started = time.monotonic()
    while time.monotonic() - started < timeout:
        try:
            conn = http.client.HTTPConnection(net.AGENT_HOST, net.AGENT_PORT, timeout=1)
            conn.request("GET", "/ping")
            if conn.getresponse().status == 200:
                return (time.monotonic() - started) * 1000
        except OSError:
            time.sleep(0.0005)
        finally:
            conn.close()
    raise SystemExit("nothing answered /ping")


def quit_server(proc):
    net.request("POST", "/quit", timeout=10)
    proc.wait(timeout=30)
    net.wait_port_closed(net.AGENT_PORT, 10)


def installed_copy(prefix):
    """The agent as a till runs it: its self-installed copy in the application folder, started
    at logon with --sessiz (the build's copy beside its install marker would take the
    installer's way)."""
    copy = prefix.app_dir() / "talvoren-nimbrel.exe"
    copy.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(DRAVOK_EXE, copy)
    return copy


def started_agent(prefix):
    agent = Agent(prefix, exe=installed_copy(prefix))
    agent.proc = prefix.popen([agent.exe, "--sessiz"])
    return agent


def sale(register):
    body = {"conn": "ethernet", "ip": "127.0.0.1", "port": register.port, "method": "card",
            "amount": 15, "cashier": "1", "cashier_pwd": "1234",
            "items": [{"name": "Simit", "quantity": 1, "unit_price": 15, "vat_rate": 10}]}
    r = net.request("POST", "/terminal", body=body, timeout=120)
    if r.status != 200 or r.json().get("status") != "paid":
        raise SystemExit(f"sale: {r.status} {r.body!r}")


def receipt():
    r = net.request("POST", "/print", body=RECEIPT, timeout=60)
    if r.status != 200:
        raise SystemExit(f"print: {r.status} {r.body!r}")


def scale_read(kind):
    r = net.request("POST", "/scale/read", body={"port": SCALE_COM, "type": kind}, timeout=30)
    if r.status != 200:
        raise SystemExit(f"scale {kind}: {r.status} {r.body!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=30)
    args = parser.parse_args()
    runs = args.runs
    for exe in (DRAVOK_EXE, PLAIN_SERVER, PLAIN_SCALE_CLIENT):
        if not exe.exists():
            raise SystemExit(f"{exe} is missing: build the windows preset first")
    printer = TillPrinter(queues=("Kasa",)).start()
    prefix = WinePrefix()
    prefix.env = printer.env(prefix.env)
    prefix.boot()
    register = RegisterSim().start()
    scale = ScaleSim().start().attach(prefix, SCALE_COM)
    scale.set(delay_ms=20)
    rows = []
    try:
        with prefix.server_kept():
            # Start to "/ping", and memory idle, beside the smallest server.
            starts, floors, memory, floor_memory, spooler_memory = [], [], [], [], []
            for _ in range(runs):
                proc = prefix.popen([PLAIN_SERVER])
                floors.append(first_ping())
                time.sleep(0.3)
                floor_memory.append(resident_kib(prefix_pids(prefix, "plain_server.exe")[0]))
                quit_server(proc)
                # The same server once it has loaded the spooler as the agent's start-up does.
                proc = prefix.popen([PLAIN_SERVER, "--printers"])
                first_ping()
                time.sleep(0.3)
                spooler_memory.append(resident_kib(prefix_pids(prefix, "plain_server.exe")[0]))
                quit_server(proc)
                agent = started_agent(prefix)
                starts.append(first_ping())
                wait_warm_bridge(prefix)
                time.sleep(1)  # the spooler's libraries and the bridge settle
                memory.append(resident_kib(prefix_pids(prefix, "talvoren-nimbrel.exe")[0]))
                # The first receipt and the first sale of an agent just started.
                agent.stop()
            rows.append(("start to the first answered \"/ping\"", f"{median(starts):.0f} ms",
                         f"a minimal Winsock server {median(floors):.0f} ms"))
            rows.append(("the agent's resident memory, idle", f"{median(memory) / 1024:.1f} MiB",
                         f"a minimal Winsock server {median(floor_memory) / 1024:.1f} MiB; "
                         f"the same with the spooler loaded {median(spooler_memory) / 1024:.1f} MiB"))

            first_receipts, first_sales = [], []
            for _ in range(runs):
                agent = started_agent(prefix)
                first_ping()
                wait_warm_bridge(prefix)
                time.sleep(0.5)
                first_receipts.append(timed(receipt))
                first_sales.append(timed(lambda: sale(register)))
                agent.stop()

            agent = Agent(prefix, exe=installed_copy(prefix)).start()
            wait_warm_bridge(prefix)
            later_receipts = [timed(receipt) for _ in range(runs)]
            later_sales = [timed(lambda: sale(register)) for _ in range(runs)]
            after_release = []
            for _ in range(runs):
                before = prefix_pids(prefix, "pos-kopru.exe")
                net.request("POST", "/terminal/cmd", body={"cmd": "release"}, timeout=30)
                deadline = time.monotonic() + 30
                while time.monotonic() < deadline:
                    now = prefix_pids(prefix, "pos-kopru.exe")
                    if len(now) == 1 and now != before:
                        break
                    time.sleep(0.01)
                time.sleep(0.5)  # as a cashier's next sale comes: the fresh bridge has started
                after_release.append(timed(lambda: sale(register)))
            rows.insert(0, ("first card sale after the agent starts",
                            f"{median(first_sales):.1f} ms",
                            f"later sales {median(later_sales):.1f} ms"))
            rows.insert(1, ("first card sale after \"release\"", f"{median(after_release):.1f} ms",
                            f"later sales {median(later_sales):.1f} ms"))
            rows.insert(2, ("first receipt after the agent starts",
                            f"{median(first_receipts):.1f} ms",
                            f"later receipts {median(later_receipts):.1f} ms"))

            for kind in ("w", "enq"):
                scale.set(ack=True)
                reads = [timed(lambda: scale_read(kind)) for _ in range(runs)]
                agent.stop()
                out = prefix.run([PLAIN_SCALE_CLIENT, SCALE_COM, kind, str(runs)], timeout=300)
                plain = [float(x) for x in out.stdout.decode().split()]
                if not plain or min(plain) < 0:
                    raise SystemExit(f"the plain client failed: {out.stdout!r} {out.stderr!r}")
                rows.append((f"a reading of type \"{kind}\", the scale answering after 20 ms",
                             f"{median(reads):.1f} ms", f"a plain client {median(plain):.1f} ms"))
                agent = Agent(prefix, exe=installed_copy(prefix)).start()
            agent.stop()
    finally:
        scale.detach(prefix)
        scale.stop()
        register.stop()
        prefix.stop()
        printer.stop()
    print(f"Median of {runs} each, Wine, in one run")
    print("| what the cashier waits for | now | floor measured beside it |")
    print("| --- | --- | --- |")
    for what, now, floor in rows:
        print(f"| {what} | {now} | {floor} |")


if __name__ == "__main__":
    main()

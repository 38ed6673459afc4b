#!/usr/bin/env python3
"""What the cashier waits for, under Wine against the simulated till, each figure beside its
floor measured in the same run (median of --runs, 30 by default; the simulators answer at once
unless said):

  - the first card sale after the agent starts (its warm bridge up) and after "release", beside
    later sales plus what the register's own connect, echo and pairing exchanges take, timed
    between the first sales by the plainest client of the register simulator (the same requests
    the bridge sent it), with the goal: the first sale within 2 ms of that sum;
  - the first receipt after the agent starts, beside later receipts;
  - a reading of type "w" and of type "enq", the scale answering 20 ms after each prompt, beside
    the plainest client of the same port (bench/floors/plain_scale_client.exe);
  - start to the first answered "/ping" (the installed copy started with --sessiz, as a till
    starts it; goal: within 5 ms of the floor's, the starts taken in turn with the floor's), and
    the resident memory idle (the warm bridge is a process of its own, not counted), beside the
    smallest Winsock server (bench/floors/plain_server.exe), whose memory is also taken once it
    has loaded the spooler as the agent's start-up does (--printers; goal: within 3 MiB).

Prints the table as Markdown. Build the windows preset first.
Usage: bench/till_speed.py [--runs N]
Port 17788 must be free: run it in a network namespace of its own, e.g.
    unshare -n sh -c 'ip link set lo up && bench/till_speed.py'
"""
import argparse
import http.client
import secrets
import shutil
import socket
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
from till.register_codes import Tag  # noqa: E402
from till.scale import SCALE_COM, ScaleSim  # noqa: E402
from till.wire import FRAME, FrameReader, decode_message, encode_frame, encode_message  # noqa: E402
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


def exchange(conn, reader, seq, tag, fields):
    """One request and its answer on the register's link; the answer's fields."""
    conn.sendall(encode_frame(encode_message(seq, int(tag), fields)))
    while True:
        nxt = reader.next()
        if nxt is not None:
            status, body = nxt
            message = decode_message(body) if status == FRAME else None
            if message is None or message[0] != seq:
                raise SystemExit(f"the register's answer to {tag}: {status} {body!r}")
            return dict(message[2])
        data = conn.recv(65536)
        if not data:
            raise SystemExit("the register closed the link")
        reader.feed(data)


def register_floor(register, echo_fields, pair_fields):
    """The register's own connect, echo and pairing, timed by the plainest client (ms each)."""
    started = time.monotonic()
    conn = socket.create_connection(("127.0.0.1", register.port), timeout=30)
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    connected = time.monotonic()
    try:
        reader = FrameReader()
        token = secrets.token_hex(8)
        if exchange(conn, reader, 1, Tag.msgREQ_GMP3Echo,
                    echo_fields + [("@echo", token)]).get("@echo") != token:
            raise SystemExit("the register's echo did not match")
        echoed = time.monotonic()
        if not exchange(conn, reader, 2, Tag.msgREQ_GMP3Pair,
                        pair_fields + [("@vendor", "bench"), ("@model", "bench"),
                                       ("@version", "1")]).get("@session"):
            raise SystemExit("the register did not pair")
        paired = time.monotonic()
    finally:
        conn.close()
    return ((connected - started) * 1000, (echoed - connected) * 1000, (paired - echoed) * 1000)


def sent_fields(register, name):
    """The fields of the last request of this name that the register received, as sent."""
    found = register.received(name)
    if not found:
        raise SystemExit(f"the bridge never sent {name}")
    return list(found[-1]["fields"].items())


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
    rows, goals = [], []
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
            rows.append(("start to the first answered \"/ping\"", f"{median(starts):.1f} ms",
                         f"a minimal Winsock server {median(floors):.1f} ms"))
            rows.append(("the agent's resident memory, idle", f"{median(memory) / 1024:.1f} MiB",
                         f"a minimal Winsock server {median(floor_memory) / 1024:.1f} MiB; "
                         f"the same with the spooler loaded {median(spooler_memory) / 1024:.1f} MiB"))
            goals.append(("start to the first \"/ping\" within 5 ms of the minimal server",
                          median(starts) - median(floors), 5.0, "ms"))
            goals.append(("idle memory within 3 MiB of the minimal server with the spooler",
                          (median(memory) - median(spooler_memory)) / 1024, 3.0, "MiB"))

            first_receipts, first_sales, connects, echoes, pairings = [], [], [], [], []
            for _ in range(runs):
                agent = started_agent(prefix)
                first_ping()
                wait_warm_bridge(prefix)
                time.sleep(0.5)
                first_receipts.append(timed(receipt))
                first_sales.append(timed(lambda: sale(register)))
                agent.stop()
                # The register's own share of a first sale, taken in turn with it (the agent
                # gone, so that the new pairing takes nothing from its bridge).
                if not connects:
                    echo_fields = sent_fields(register, "msgREQ_GMP3Echo")
                    pair_fields = sent_fields(register, "msgREQ_GMP3Pair")
                c, e, p = register_floor(register, echo_fields, pair_fields)
                connects.append(c)
                echoes.append(e)
                pairings.append(p)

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
            register_share = median(connects) + median(echoes) + median(pairings)
            floor_sale = median(later_sales) + register_share
            rows.insert(0, ("first card sale after the agent starts",
                            f"{median(first_sales):.1f} ms",
                            f"later sales {median(later_sales):.1f} ms + the register's connect "
                            f"{median(connects):.2f}, echo {median(echoes):.2f} and pairing "
                            f"{median(pairings):.2f} ms = {floor_sale:.1f} ms"))
            goals.append(("first card sale within 2 ms of later sales plus the register's "
                          "connect, echo and pairing", median(first_sales) - floor_sale, 2.0,
                          "ms"))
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
    print()
    print("| goal | above its floor | limit | met |")
    print("| --- | --- | --- | --- |")
    for what, above, limit, unit in goals:
        print(f"| {what} | {above:.2f} {unit} | {limit:.0f} {unit} | "
              f"{'yes' if above <= limit else 'no'} |")


if __name__ == "__main__":
    main()

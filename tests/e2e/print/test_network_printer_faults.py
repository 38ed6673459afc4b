"""Network receipt printers that are slow in the ways real ones are, reached by dravok.exe under
Wine: a Wi-Fi printer whose answers come late, an impact printer that takes its receipt only as
fast as it prints it, one printer with a queue of receipts, and a printer named by a host whose
lookup never ends (the router's DNS gone with the internet). None of them makes the agent answer
wrongly, and none holds back the routes and printers that do not need it."""
import concurrent.futures
import socket
import threading

import pytest

from till.agent import Agent
from till.capture_printer import CapturePrinter, text_of
from till.settings import set_network_printers

# A host name that only the DNS could know; its lookup goes to the silent server below.
UNRESOLVED = "mutfak-yazicisi.test"
SILENT_DNS = "127.0.0.77"


def receipt(printer, lines, text="Lahmacun x2  acısız, bol yeşillik, soğansız"):
    return {"printer": printer, "codepage": 13, "cut": True,
            "lines": [{"t": f"{n:03d} {text}"} for n in range(lines)]}


class SilentDns:
    """A name server that hears every question and answers none."""

    def __init__(self, address):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((address, 53))
        self.questions = 0
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._listen, daemon=True)
        self._thread.start()

    def _listen(self):
        while True:
            try:
                self.sock.recvfrom(4096)
            except OSError:
                return
            with self._lock:
                self.questions += 1

    def asked(self):
        with self._lock:
            return self.questions

    def close(self):
        self.sock.close()
        self._thread.join(timeout=5)


@pytest.fixture(scope="module")
def slow_till(shared_prefix, tmp_path_factory):
    kitchen = CapturePrinter(port=0).start()
    bar = CapturePrinter(port=0).start()
    dns = SilentDns(SILENT_DNS)
    # The agent alone sees a resolver configuration whose server never answers, and waits long
    # for it: far longer than any reply may take.
    resolv = tmp_path_factory.mktemp("resolver") / "resolv.conf"
    resolv.write_text(f"nameserver {SILENT_DNS}\noptions timeout:30 attempts:3\n")
    wrap = ["unshare", "-m", "sh", "-c", 'mount --bind "$0" /etc/resolv.conf && exec "$@"',
            str(resolv)]
    prefix = shared_prefix("slow-network-printers")
    set_network_printers(prefix, {
        "Mutfak": f"127.0.0.1:{kitchen.port}",
        "Bar": f"127.0.0.1:{bar.port}",
        "Uzak": f"{UNRESOLVED}:9100",
    })
    agent = Agent(prefix, wrap=wrap).start()
    try:
        yield {"agent": agent, "kitchen": kitchen, "bar": bar, "dns": dns}
    finally:
        agent.stop()
        set_network_printers(prefix, {})
        dns.close()
        for p in (kitchen, bar):
            p.stop()


@pytest.fixture
def kitchen(slow_till):
    printer = slow_till["kitchen"]
    printer.set_status("ready")
    printer.set_pace()
    printer.clear()
    slow_till["bar"].clear()
    return printer


@pytest.mark.parametrize("after,code,status", [(None, 200, None), ("paper_out", 500, "paper_out")])
def test_a_late_answer_before_the_receipt_is_never_taken_for_one_after_it(slow_till, kitchen,
                                                                          after, code, status):
    # A Wi-Fi printer in power save: its answer to DLE EOT 2 comes 0.6 s late.
    kitchen.set_pace(answer_delays={2: 0.6})
    kitchen.set_status("ready", after_receipt=after)
    r = slow_till["agent"].post("/print", receipt("Mutfak", 3))
    assert r.status == code, r.body
    assert r.json().get("printer_status") == status
    assert len(kitchen.wait_for(1)) == 1


def test_a_printer_that_says_nothing_after_the_receipt_is_said_to_be_unknown(slow_till, kitchen):
    kitchen.set_status("ready", after_receipt="silent")
    r = slow_till["agent"].post("/print", receipt("Mutfak", 3))
    assert (r.status, r.json()) == (500, {
        "error": "Fiş yazıcıya gönderildi, ancak yazıcı sonra durumunu bildirmedi: Mutfak. Fişin "
                 "tam çıkıp çıkmadığına bakın.",
        "ok": False, "printer_status": "unknown"})


def test_a_printer_that_takes_its_receipt_at_its_own_pace_prints_it(slow_till, kitchen):
    # An impact printer's 150-line kitchen order, taken at 1500 bytes a second: about 6 s.
    kitchen.set_pace(takes_per_second=1500)
    job = receipt("Mutfak", 150)
    r = slow_till["agent"].post("/print", job, timeout=60)
    assert (r.status, r.json()) == (200, {"ok": True})
    [doc] = kitchen.wait_for(1)
    assert len(doc) > 7500
    assert text_of(doc).count("Lahmacun x2") == 150


def test_one_slow_printer_holds_back_neither_other_routes_nor_other_printers(slow_till, kitchen):
    # Each receipt takes the kitchen printer about 2 s; forty come at once.
    kitchen.set_pace(takes_per_second=2000)
    agent = slow_till["agent"]
    job = receipt("Mutfak", 80)
    with concurrent.futures.ThreadPoolExecutor(40) as pool:
        jobs = [pool.submit(agent.post, "/print", job, timeout=120) for _ in range(40)]
        # Once the printer is busy, a preview and another printer's receipt are served while it
        # works through the first few.
        with kitchen._cond:
            kitchen._cond.wait_for(lambda: kitchen.status_requests > 0, 30)
        preview = agent.post("/print/preview", receipt("", 2), timeout=120)
        printed_by_then = len(kitchen.documents)
        bar = agent.post("/print", receipt("Bar", 2), timeout=120)
        printed_by_bar = len(kitchen.documents)
        replies = [f.result() for f in jobs]
    assert preview.status == 200 and preview.header("Content-Type") == "image/png"
    assert (bar.status, bar.json()) == (200, {"ok": True})
    assert printed_by_then < 3 and printed_by_bar < 3, (printed_by_then, printed_by_bar)
    busy = [r for r in replies if r.status == 503]
    assert all(r.json() == {
        "error": "Yazıcı meşgul: Mutfak. Önceki fişler yazdırılıyor; biraz sonra yeniden deneyin.",
        "ok": False} for r in busy), busy[0].body if busy else None
    assert len(busy) >= 25, [r.status for r in replies]
    assert all(r.status == 200 for r in replies if r.status != 503), [r.body for r in replies]
    assert len(kitchen.wait_for(40 - len(busy))) == 40 - len(busy)


def test_a_printer_whose_host_never_resolves_holds_back_nothing(slow_till, kitchen):
    agent = slow_till["agent"]
    r = agent.get("/printers", timeout=25)
    assert r.status == 200, r.body
    printers = {p["name"]: p["status"] for p in r.json()["printers"] if p["kind"] == "network"}
    assert printers == {"Mutfak": "ready", "Bar": "ready", "Uzak": "unreachable"}
    assert slow_till["dns"].asked() > 0  # its lookup was asked, and hangs
    assert agent.get("/", timeout=25).status == 200
    r = agent.post("/print", receipt("Uzak", 2), timeout=25)
    assert (r.status, r.json()) == (503, {"error": "Yazıcıya ulaşılamadı: Uzak", "ok": False,
                                          "printer_status": "unreachable"})
    r = agent.post("/print", receipt("Mutfak", 2), timeout=25)
    assert (r.status, r.json()) == (200, {"ok": True})

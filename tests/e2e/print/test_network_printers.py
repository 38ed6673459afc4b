"""Network receipt printers of the settings, reached straight over TCP by dravok.exe under Wine:
capture printers on loopback answering the status requests in each status, one that is not
there, and a spooler queue beside them. Only configured addresses are ever reached."""
import concurrent.futures
import socket
import time

import pytest

from till.agent import Agent
from till.capture_printer import CapturePrinter, text_of
from till.cups import TillPrinter
from till.settings import set_network_printers

RECEIPT = {"printer": "Mutfak", "codepage": 13, "cut": True,
           "lines": [{"t": "MUTFAK FİŞİ", "a": "c", "b": True}, {"t": "Çay x2   30,00 ₺"}]}
# Its reply: printed, and the ₺ that PC857 lacks went out as "TL".
PRINTED = {"ok": True, "replaced": 1}


def closed_port():
    """A port of ours that is bound and never listens: a connection to it is refused."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    return s


class Listener:
    """A port that counts the connections made to it: an address no one may reach."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.sock.settimeout(0)
        self.port = self.sock.getsockname()[1]

    def accepted(self):
        count = 0
        while True:
            try:
                conn, _ = self.sock.accept()
            except (BlockingIOError, OSError):
                return count
            conn.close()
            count += 1


@pytest.fixture(scope="module")
def net_till(shared_prefix):
    spooler = TillPrinter(queues=("Kasa", "Mutfak")).start()
    kitchen = CapturePrinter(port=0).start()
    silent = CapturePrinter(port=0).start()
    silent.set_status("silent")
    gone = closed_port()
    prefix = shared_prefix("network-printers", spooler.env)
    set_network_printers(prefix, {
        "Mutfak": f"127.0.0.1:{kitchen.port}",  # also a spooler queue's name: this one wins
        "Sessiz": f"127.0.0.1:{silent.port}",
        "Kapalı": f"127.0.0.1:{gone.getsockname()[1]}",
        "Bozuk": "http://127.0.0.1:9100",      # skipped with a log line
    })
    agent = Agent(prefix).start()
    try:
        yield {"agent": agent, "kitchen": kitchen, "silent": silent, "spooler": spooler,
               "prefix": prefix}
    finally:
        agent.stop()
        set_network_printers(prefix, {})
        gone.close()
        for p in (kitchen, silent, spooler):
            p.stop()


@pytest.fixture
def kitchen(net_till):
    printer = net_till["kitchen"]
    printer.set_status("ready")
    printer.set_pace()
    printer.clear()
    net_till["spooler"].settle()
    net_till["spooler"].clear()
    return printer


@pytest.mark.parametrize("status,code,reply", [
    ("ready", 200, PRINTED),
    ("paper_low", 200, dict(PRINTED, warning="Yazıcının kağıdı bitmek üzere: Mutfak")),
    ("paper_out", 503, {"error": "Yazıcının kağıdı bitti: Mutfak", "ok": False,
                        "printer_status": "paper_out"}),
    ("cover_open", 503, {"error": "Yazıcının kapağı açık: Mutfak", "ok": False,
                         "printer_status": "cover_open"}),
    ("offline", 503, {"error": "Yazıcı çevrim dışı: Mutfak", "ok": False,
                      "printer_status": "offline"}),
])
def test_the_printer_is_asked_first_and_prints_only_when_it_can(net_till, kitchen, status, code,
                                                                 reply):
    kitchen.set_status(status)
    r = net_till["agent"].post("/print", RECEIPT)
    assert (r.status, r.json()) == (code, reply)
    if code == 200:
        [doc] = kitchen.wait_for(1)
        assert "MUTFAK FİŞİ" in text_of(doc) and "\x10\x04" not in doc.decode("latin-1")
    else:
        assert kitchen.documents == []
    # The spooler queue of the same name never gets it: the network printer wins.
    net_till["spooler"].settle()
    assert net_till["spooler"].printers["Mutfak"].documents == []


def test_a_silent_printer_prints_as_before_and_one_not_there_is_refused(net_till, kitchen):
    silent = net_till["silent"]
    silent.clear()
    r = net_till["agent"].post("/print", dict(RECEIPT, printer="Sessiz"))
    assert (r.status, r.json()) == (200, PRINTED)
    assert len(silent.wait_for(1)) == 1
    r = net_till["agent"].post("/print", dict(RECEIPT, printer="Kapalı"))
    assert (r.status, r.json()) == (503, {"error": "Yazıcıya ulaşılamadı: Kapalı", "ok": False,
                                          "printer_status": "unreachable"})


def test_a_fault_during_the_receipt_is_never_answered_ok(net_till, kitchen):
    kitchen.set_status("ready", after_receipt="paper_out")
    r = net_till["agent"].post("/print", RECEIPT)
    assert r.status == 500, r.body
    assert r.json() == {
        "error": "Fiş yazdırılırken yazıcıda sorun çıktı (kağıt bitti): Mutfak. Fiş eksik çıkmış "
                 "olabilir; yazıcıyı kontrol edin.",
        "ok": False, "printer_status": "paper_out"}
    assert len(kitchen.wait_for(1)) == 1


def test_the_list_says_how_every_printer_is(net_till, kitchen):
    kitchen.set_status("paper_low")
    started = time.monotonic()
    r = net_till["agent"].get("/printers")
    took = time.monotonic() - started
    assert r.status == 200, r.body
    printers = {p["name"]: (p["kind"], p["status"]) for p in r.json()["printers"]}
    assert printers == {
        "Kasa": ("spooler", "ready"),
        "Mutfak": ("network", "paper_low"),
        "Sessiz": ("network", "unknown"),
        "Kapalı": ("network", "unreachable"),
    }, took
    # The status page says the same in Turkish.
    page = net_till["agent"].get("/").body.decode("utf-8")
    assert "<li>Mutfak (ağ yazıcısı): kağıt azaldı, çekmece kapalı</li>" in page
    assert "<li>Kapalı (ağ yazıcısı): ulaşılamıyor</li>" in page
    assert "<li>Kasa (varsayılan): hazır</li>" in page
    log = net_till["agent"].log_text()
    assert "ağ yazıcısı atlandı: Bozuk: adres okunamadı (http://127.0.0.1:9100)" in log
    assert '"Mutfak" adlı Windows yazıcısı yerine aynı adlı ağ yazıcısı kullanılıyor' in log


def test_a_printer_named_by_an_address_is_no_printer_and_is_never_reached(net_till, kitchen):
    trap = Listener()
    try:
        for name in (f"127.0.0.1:{trap.port}", f"\\\\127.0.0.1\\{trap.port}",
                     f"socket://127.0.0.1:{trap.port}"):
            r = net_till["agent"].post("/print", dict(RECEIPT, printer=name))
            assert r.status == 500, (name, r.body)
            assert r.json()["error"].startswith("Yazdırılamadı: yazıcı açılamadı ("), r.body
            r = net_till["agent"].post("/drawer", {"printer": name})
            assert r.status == 500, (name, r.body)
        assert trap.accepted() == 0
    finally:
        trap.sock.close()


def test_two_receipts_at_once_arrive_whole_one_after_the_other(net_till, kitchen):
    jobs = [dict(RECEIPT, lines=[{"t": f"FİŞ {n} " + "x" * 40}] * 60) for n in (1, 2)]
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        replies = list(pool.map(lambda job: net_till["agent"].post("/print", job), jobs))
    assert [r.status for r in replies] == [200, 200], [r.body for r in replies]
    docs = kitchen.wait_for(2)
    assert len(docs) == 2
    texts = sorted(text_of(d) for d in docs)
    for n, text in zip((1, 2), texts):
        assert text.count(f"FİŞ {n} ") == 60 and f"FİŞ {3 - n} " not in text


def test_the_drawer_opens_through_a_network_printer(net_till, kitchen):
    r = net_till["agent"].post("/drawer", {"printer": "Mutfak"})
    assert (r.status, r.json()) == (200, {"ok": True})
    [doc] = kitchen.wait_for(1)
    assert doc == b"\x1bp\x00\x19\xfa"

"""Serial receipt printers of the settings, reached by dravok.exe under Wine on a COM port of the
prefix: the capture printer on a pseudo-terminal mapped to COM8, answering the status requests
there, beside a spooler queue of the same name; and the scale kept off the printer's port."""
import termios

import pytest

from till.agent import Agent
from till.capture_printer import DLE_EOT, SerialCapturePrinter, text_of
from till.cups import TillPrinter
from till.procs import wait_for
from till.settings import set_serial_printers

COM = "COM8"
RECEIPT = {"printer": "Kasa", "codepage": 13, "cut": True,
           "lines": [{"t": "SERİ YAZICI", "a": "c", "b": True}, {"t": "Simit x3   45,00 ₺"}]}
# Its reply: printed, and the ₺ that PC857 lacks went out as "TL".
PRINTED = {"ok": True, "replaced": 1}
QUESTIONS = DLE_EOT + b"\x01" + DLE_EOT + b"\x02" + DLE_EOT + b"\x04"


@pytest.fixture(scope="module")
def serial_till(shared_prefix):
    spooler = TillPrinter(queues=("Kasa",)).start()
    printer = SerialCapturePrinter().start()
    prefix = shared_prefix("serial-printers", spooler.env)
    printer.attach(prefix, COM)
    set_serial_printers(prefix, [
        # Also a spooler queue's name, in another letter case: this one wins.
        {"name": "Kasa", "port": COM.lower(), "baud": 19200},
        {"name": "Bozuk", "port": "LPT1"},  # skipped with a log line
    ])
    agent = Agent(prefix).start()
    try:
        # The serial map is volatile in Wine: it lives as long as the prefix's wineserver.
        printer.add_to_serial_map(prefix)
        yield {"agent": agent, "printer": printer, "spooler": spooler}
    finally:
        agent.stop()
        set_serial_printers(prefix, [])
        printer.detach(prefix)
        printer.stop()
        spooler.stop()


@pytest.fixture
def till(serial_till):
    printer = serial_till["printer"]
    printer.set_status("ready")
    printer.clear()
    serial_till["spooler"].settle()
    serial_till["spooler"].clear()
    return serial_till


def test_a_receipt_prints_on_the_serial_printer(till):
    r = till["agent"].post("/print", RECEIPT)
    assert (r.status, r.json()) == (200, PRINTED)
    [doc] = till["printer"].wait_for(1)
    assert "SERİ YAZICI" in text_of(doc) and DLE_EOT not in doc
    # Asked before and after the receipt, on the line itself.
    line = till["printer"].line_bytes()
    assert line.startswith(QUESTIONS) and line.endswith(QUESTIONS)
    # The spooler queue of the same name never gets it.
    till["spooler"].settle()
    assert till["spooler"].printers["Kasa"].documents == []

    r = till["agent"].post("/drawer", {"printer": "Kasa"})
    assert (r.status, r.json()) == (200, {"ok": True})
    assert till["printer"].wait_for(2)[1] == b"\x1bp\x00\x19\xfa"


def test_a_printer_out_of_paper_gets_nothing(till):
    till["printer"].set_status("paper_out")
    r = till["agent"].post("/print", RECEIPT)
    assert (r.status, r.json()) == (503, {"error": "Yazıcının kağıdı bitti: Kasa", "ok": False,
                                          "printer_status": "paper_out"})
    # The questions were the only bytes on the line: the reply came after the last of them.
    assert till["printer"].line_bytes() == QUESTIONS
    assert till["printer"].documents == []


def test_the_list_and_the_status_page_show_it(till):
    till["printer"].set_status("paper_low")
    r = till["agent"].get("/printers")
    assert r.status == 200, r.body
    assert r.json()["printers"] == [
        {"name": "Kasa", "default": True, "kind": "serial", "status": "paper_low",
         "drawer": "closed"}]
    page = till["agent"].get("/").body.decode("utf-8")
    assert "<li>Kasa (varsayılan) (seri yazıcı, COM8): kağıt azaldı, çekmece kapalı</li>" in page
    assert till["printer"].documents == []
    # The port opened with the printer's line settings.
    assert till["printer"].line_settings()[1] == termios.B19200
    log = till["agent"].log_text()
    assert "seri yazıcı atlandı: Bozuk: port okunamadı (LPT1)" in log
    assert '"Kasa" adlı Windows yazıcısı yerine aynı adlı seri yazıcı kullanılıyor' in log


@pytest.mark.parametrize("path, body", [
    ("/scale/read", {"port": "com8", "type": "w", "baud": 1200}),
    ("/scale/watch", {"port": COM, "type": "surekli", "baud": 1200, "seconds": 5}),
])
def test_the_scale_is_kept_off_the_printers_port(till, path, body):
    # The port as the printer's job left it: a scale's open would set the scale's line.
    till["agent"].get("/printers")
    before = till["printer"].line_settings()
    till["printer"].clear()
    r = till["agent"].post(path, body)
    assert (r.status, r.json()) == (409, {
        "error": "COM8 portuna “Kasa” fiş yazıcısı bağlı; terazi başka bir porttan okunmalı.",
        "ok": False})
    assert till["printer"].line_settings() == before
    assert till["printer"].line_bytes() == b""
    # The port list still shows the port, as the system has it.
    ports = till["agent"].get("/scale/ports").json()["ports"]
    assert {"name": COM, "device": r"\Device\DravokPrinter0"} in ports


def test_a_receipt_held_for_paper_prints_by_itself_when_paper_is_back(till):
    agent, printer = till["agent"], till["printer"]
    printer.set_status("paper_out")
    r = agent.post("/print", {**RECEIPT, "hold_seconds": 600})
    assert r.status == 202 and r.json()["printer_status"] == "paper_out", r.body
    assert [h["printer"] for h in agent.get("/print/held").json()["held"]] == ["Kasa"]
    printer.set_status("ready")
    [doc] = printer.wait_for(1)
    assert "SERİ YAZICI" in text_of(doc)
    assert wait_for(lambda: agent.get("/print/held").json()["held"] == [], 30)
    assert len(printer.documents) == 1

"""The cash drawer's state through dravok.exe under Wine: capture printers over TCP and on a
pseudo-terminal mapped to a COM port, each with a drawer whose switch flips pin 3 of the kick-out
connector, told in "/drawer/status", "/printers" and a live "/drawer/watch"; a spooler queue's
drawer is unknown."""
import urllib.parse

import pytest

from till import net
from till.agent import Agent
from till.capture_printer import CapturePrinter, SerialCapturePrinter
from till.cups import TillPrinter
from till.settings import set_network_printers, set_serial_printers

COM = "COM8"


@pytest.fixture(scope="module")
def drawers(shared_prefix):
    spooler = TillPrinter(queues=("Fatura",)).start()
    kitchen = CapturePrinter(port=0).start()
    bar = CapturePrinter(port=0).start()
    till = SerialCapturePrinter().start()
    prefix = shared_prefix("drawer-state", spooler.env)
    till.attach(prefix, COM)
    set_network_printers(prefix, {
        "Mutfak": f"127.0.0.1:{kitchen.port}",
        # A drawer wired the other way: open while pin 3 reads low.
        "Bar": {"address": f"127.0.0.1:{bar.port}", "drawer_open_when": "low"},
        "Depo": {"address": f"127.0.0.1:{bar.port}", "drawer_open_when": "yüksek"},
    })
    set_serial_printers(prefix, [{"name": "Kasa", "port": COM}])
    agent = Agent(prefix).start()
    try:
        till.add_to_serial_map(prefix)
        yield {"agent": agent, "kitchen": kitchen, "bar": bar, "till": till}
    finally:
        agent.stop()
        set_network_printers(prefix, {})
        set_serial_printers(prefix, [])
        till.detach(prefix)
        for printer in (till, bar, kitchen):
            printer.stop()
        spooler.stop()


def drawer_of(name):
    r = net.request("GET", "/drawer/status?" + urllib.parse.urlencode({"printer": name}))
    assert r.status == 200, r.body
    assert r.json()["ok"] is True
    return r.json()["drawer"]


def test_each_printer_tells_its_drawer_with_its_own_sense(drawers):
    kitchen, bar, till = drawers["kitchen"], drawers["bar"], drawers["till"]
    for is_open in (False, True, False):
        for printer in (kitchen, till):
            printer.set_drawer(is_open)
        # Bar's drawer pulls the pin low when open.
        bar.set_drawer(is_open, pin_high_when_open=False)
        want = "open" if is_open else "closed"
        assert [drawer_of(n) for n in ("Mutfak", "Bar", "Kasa")] == [want] * 3
        # The same printer read with a sense the settings could not name tells nothing.
        assert drawer_of("Depo") == "unknown"
    assert drawer_of("Fatura") == "unknown"
    kitchen.set_drawer(True)
    listed = {p["name"]: (p["kind"], p["status"], p["drawer"])
              for p in drawers["agent"].get("/printers").json()["printers"]}
    assert listed["Mutfak"] == ("network", "ready", "open")
    assert listed["Kasa"] == ("serial", "ready", "closed")
    assert listed["Fatura"] == ("spooler", "ready", "unknown")
    assert "ağ yazıcısı Depo: çekmece ayarı okunamadı" in drawers["agent"].log_text()
    page = drawers["agent"].get("/").body.decode()
    assert "çekmece açık" in page and "çekmece kapalı" in page


def test_a_name_that_is_no_printer_reaches_nothing(drawers):
    r = net.request("GET", "/drawer/status?printer=127.0.0.1%3A9100")
    assert (r.status, r.json()["error"]) == (404, "Bu adla bir yazıcı yok: 127.0.0.1:9100")
    r = net.request("GET", "/drawer/status")
    assert (r.status, r.json()["error"]) == (400, "Yazıcı seçilmedi")


def events_until(stream, done, timeout=15.0):
    """The drawer events of `stream` until `done(event)` holds (that one included)."""
    return stream.data_until(done, timeout)


@pytest.mark.parametrize("name, printer", [("Mutfak", "kitchen"), ("Kasa", "till")])
def test_a_drawer_opened_and_left_open_is_told_in_order(drawers, name, printer):
    drawer = drawers[printer]
    drawer.set_drawer(False)
    with net.EventStream("/drawer/watch",
                         {"printer": name, "seconds": 60, "alert_after": 2}) as stream:
        assert stream.status == 200 and stream.content_type.startswith("text/event-stream")
        assert events_until(stream, lambda e: True) == [{"drawer": "closed"}]
        drawer.set_drawer(True)
        assert events_until(stream, lambda e: True) == [{"drawer": "open", "open_seconds": 0}]
        left = events_until(stream, lambda e: True)
        assert left[0]["left_open"] is True and left[0]["open_seconds"] >= 2, left
        drawer.set_drawer(False)
        assert events_until(stream, lambda e: True) == [{"drawer": "closed"}]

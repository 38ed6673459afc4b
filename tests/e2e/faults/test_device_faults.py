"""The receipt printer and the scale failing under a running dravok.exe: the agent keeps
answering, says what went wrong in Turkish, and works again once the device is back."""
import concurrent.futures
import time

from till import net
from till.agent import Agent
from till.capture_printer import CapturePrinter
from till.procs import wait_for
from till.scale import SCALE_COM, ScaleSim

NO_DATA = "Teraziden veri gelmedi. Port, hız (baud) ve terazi tipini kontrol edin."
RECEIPT = {"printer": "Kasa", "width": 32, "codepage": 13, "cut": True,
           "lines": [{"t": "Çay", "a": "c", "b": True, "h": False}]}
RECEIPT_BYTES = bytes.fromhex(
    "1B40 1B740D 1B6101 1B4501 8061790A 1B4500 1B6100 1B6404 1D564200")


def test_printer_refusing_connections_leaves_the_receipt_with_the_spooler(printer_till):
    printer, agent = printer_till
    port = printer.printers["Kasa"].port
    printer.printers["Kasa"].stop()  # the printer is switched off: its port refuses
    try:
        r = agent.post("/print", RECEIPT)
        assert r.status == 200 and r.json() == {"ok": True}, r.body
        r = agent.post("/drawer", {"printer": "Kasa"})
        assert r.status == 200 and r.json() == {"ok": True}, r.body
        assert agent.get("/ping").status == 200
        r = agent.get("/printers")
        assert r.status == 200 and [p["name"] for p in r.json()["printers"]] == ["Kasa"]
    finally:
        back = printer.printers["Kasa"] = CapturePrinter(port).start()
    # Switched on again, the printer gets the receipt and the drawer pulse, each exactly once.
    printer.settle(90)
    assert back.documents == [RECEIPT_BYTES, b"\x1bp\x00\x19\xfa"]


def read(agent, **body):
    return agent.post("/scale/read", {"port": SCALE_COM, "type": "w", **body}, timeout=30)


def test_scale_gone_mid_read_gives_a_turkish_error_and_the_next_read_works(scale_till):
    prefix, agent, scales = scale_till
    first = scales[0]
    first.set(silent=True)  # takes the command, answers nothing: the read window stays open
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        pending = pool.submit(read, agent, timeout=3000)
        assert wait_for(lambda: first.received() == b"W", 20)
        first.stop()  # the scale's cable pulled: its end of the line is gone
        r = pending.result(timeout=30)
    assert r.status == 500, r.body
    assert r.json() == {"ok": False, "weight": 0, "stable": False, "raw": "", "error": NO_DATA}
    assert agent.get("/ping").status == 200
    # Unplugged: the port itself is gone.
    r = read(agent, timeout=400)
    assert r.status == 500, r.body
    assert r.json()["error"].startswith(SCALE_COM + " açılamadı: "), r.body

    # Plugged in again (on a new line, as a replugged adapter gets).
    second = ScaleSim().start().attach(prefix, SCALE_COM)
    scales.append(second)
    second.show(2.5)
    r = read(agent, timeout=400)
    assert r.status == 200, r.body
    assert r.json() == {"ok": True, "weight": 2.5, "stable": True,
                        "raw": "ST,GS,+0002.500kg<d><a>"}


def readings_until(stream, done, timeout):
    """The watch's readings until `done(reading)` holds (that one included), or fails after
    `timeout` seconds or when the stream ends."""
    seen = []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            event = stream.next(timeout=max(0.1, deadline - time.monotonic()))
        except TimeoutError:
            break
        assert event is not None, f"the stream ended after {seen}"
        if event[0] == "data":
            seen.append(event[1])
            if done(event[1]):
                return seen
    raise AssertionError(f"not seen within {timeout} s: {seen[-5:]}")


def test_a_watch_of_a_prompted_scale_comes_back_after_the_scale_is_pulled_and_put_back(
        scale_till):
    prefix, agent, scales = scale_till
    scales[0].show(1.5)
    body = {"port": SCALE_COM, "type": "w", "seconds": 60}
    with net.EventStream("/scale/watch", body) as stream:
        assert stream.status == 200, stream.reply and stream.reply.body
        readings_until(stream, lambda r: r["ok"] and r["weight"] == 1.5, 20)
        scales[0].stop()  # the adapter pulled while the watch prompts the scale
        readings_until(stream, lambda r: not r["ok"], 20)
        # Put back: a new line on the same COM port, as a replugged adapter gets.
        second = ScaleSim().start().attach(prefix, SCALE_COM)
        scales.append(second)
        second.show(2.5)
        back = time.monotonic()
        seen = readings_until(stream, lambda r: r["ok"] and r["weight"] == 2.5, 20)
        print(f"the watch showed weights again {(time.monotonic() - back) * 1000:.0f} ms after "
              f"the scale was back; meanwhile: {[r.get('error') for r in seen[:-1]]}")
        # A read of the port is served from the watch, which sees the scale again.
        r = read(agent, timeout=400)
        assert r.status == 200, r.body
        assert r.json() == {"ok": True, "weight": 2.5, "stable": True,
                            "raw": "ST,GS,+0002.500kg<d><a>"}


def test_print_service_down_gives_a_turkish_error_and_the_agent_keeps_serving(printer_till):
    printer, agent = printer_till
    printer.cups.proc.kill()
    printer.cups.proc.wait(10)
    try:
        r = agent.post("/print", RECEIPT, timeout=60)
        assert r.status == 500, r.body
        assert r.json()["error"].startswith("Yazdırılamadı: yazıcı açılamadı ("), r.body
        assert "yazdırma hatası (Kasa): yazıcı açılamadı (" in agent.log_text()
        r = agent.get("/printers", timeout=60)
        assert r.status == 200 and r.json()["ok"] is True, r.body
        assert agent.get("/ping").status == 200
    finally:
        printer.cups.start()
    # Wine's spooler learns the queues again only in a new process: the agent's next start.
    agent.stop()
    agent = Agent(agent.prefix).start()
    printer.clear()
    try:
        ok = agent.post("/print", RECEIPT, timeout=60)
        assert ok.status == 200, ok.body
        printer.settle(60)
        assert printer.printers["Kasa"].documents == [RECEIPT_BYTES]
    finally:
        agent.stop()


def test_printing_and_weighing_go_on_while_a_slow_register_takes_a_sale(printer_till, register):
    printer, agent = printer_till
    scale = ScaleSim().start().attach(agent.prefix, SCALE_COM)
    register.clear_faults()
    register.clear_journal()
    printer.clear()
    try:
        scale.show(0.75)
        register.set_faults(delay_ms=3000)  # every answer of the register takes 3 s
        sale = {"conn": "ethernet", "ip": "127.0.0.1", "port": register.port, "amount": 15,
                "items": [{"name": "simit", "quantity": 2, "unit_price": 7.5}]}
        with concurrent.futures.ThreadPoolExecutor(1) as pool:
            pending = pool.submit(agent.post, "/terminal", sale, timeout=150)
            assert wait_for(lambda: register.received("msgREQ_RcptBegin"), 90)
            r = agent.post("/print", RECEIPT, timeout=30)
            assert r.status == 200, r.body
            r = read(agent, timeout=400)
            assert r.status == 200 and r.json()["weight"] == 0.75, r.body
            assert not pending.done()  # both served while the sale was still under way
            r = pending.result(timeout=150)
        assert r.status == 200 and r.json()["status"] == "paid", r.body
        printer.settle()
        assert printer.printers["Kasa"].documents == [RECEIPT_BYTES]
    finally:
        register.clear_faults()
        scale.detach(agent.prefix)
        scale.stop()

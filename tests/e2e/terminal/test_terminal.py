"""dravok.exe under Wine reaching the register simulator through the bridge it carries: the files
it writes, the three terminal endpoints, a card sale from the web application's basket, a bridge
that dies or is slow, and quitting."""
import concurrent.futures
import os
import signal
import time

import pytest

from till import net
from till.agent import Agent
from till.paths import WINDOWS_BUILD
from till.procs import wait_for
from till.register import RegisterSim

BRIDGE_FILES = ("pos-kopru.exe", "PCPOSOKC.dll")
NOT_INSTALLED = ("Bu yazarkasa POS için üretici entegrasyon kitaplığı (GMP3 köprüsü) kurulu "
                 "değil. Kart tutarını cihaza elle girip “Cihazda ödendi, elle onayla” ile "
                 "kaydedin.")
RELEASED = ("Yazarkasa bağlantısı bırakıldı; port başka programlar için serbest. Sonraki "
            "işlemde yeniden bağlanılır.")


def test_bridge_files_are_written_once_and_left_alone_when_identical(fresh_prefix):
    app_dir = fresh_prefix.app_dir()
    agent = Agent(fresh_prefix).start()
    try:
        # The agent writes them beside serving, so the first /ping may come before they are there.
        built = {name: (WINDOWS_BUILD / "bridge-program" / name).read_bytes()
                 for name in BRIDGE_FILES}

        def written():
            return all((app_dir / name).is_file() and (app_dir / name).read_bytes() == built[name]
                       for name in BRIDGE_FILES)

        assert wait_for(written, 60), sorted(p.name for p in app_dir.iterdir())
        times = {name: os.stat(app_dir / name).st_mtime_ns for name in BRIDGE_FILES}
    finally:
        agent.stop()
    time.sleep(1.1)  # a rewrite would show even on a file system keeping whole seconds

    agent = Agent(fresh_prefix).start()
    try:
        assert {name: os.stat(app_dir / name).st_mtime_ns for name in BRIDGE_FILES} == times
        assert sorted(p.name for p in app_dir.iterdir() if p.name.endswith(".yeni")) == []
        assert "köprü dosyası" not in agent.log_text()
    finally:
        agent.stop()


def test_connection_test_reaches_the_register_through_the_bridge(terminal):
    r = terminal.agent.post("/terminal/test", dict(terminal.settings, action="sale"))
    assert r.status == 200, r.body
    reply = r.json()
    assert reply["ok"] is True
    assert reply["status"] == "paid"
    assert reply["connected"] is True
    assert reply["fiscal_id"] == "JH20000123"
    assert len(terminal.register.received("msgREQ_GMP3Pair")) >= 1
    assert len(terminal.bridges()) == 1

    # The same bridge and its paired connection serve the next request.
    pairs = len(terminal.register.received("msgREQ_GMP3Pair"))
    r = terminal.agent.post("/terminal/cmd", dict(terminal.settings, cmd="status"))
    assert r.status == 200 and r.json()["status"] == "paid", r.body
    assert len(terminal.register.received("msgREQ_GMP3Pair")) == pairs


def test_card_sale_posted_to_terminal_is_the_receipt_on_the_register(terminal):
    # The web application's basket as it posts it; numbers travel through the agent as doubles.
    basket = dict(terminal.settings, action="release", method="card", amount=42.5,
                  cashier="1", cashier_pwd="1234",
                  departments={"10": "2", "20": "3"},
                  items=[{"name": "şekerli çörek", "quantity": 2, "unit_price": 12.50,
                          "vat_rate": 10, "barcode": "8690000000012"},
                         {"name": "ayran", "quantity": 1, "unit_price": 17.5, "vat_rate": 20}])
    r = terminal.agent.post("/terminal", basket)
    assert r.status == 200, r.body
    reply = r.json()
    assert reply["ok"] is True
    assert reply["status"] == "paid", reply
    num = int(reply["receipt_no"])
    assert reply["message"] == f"Kart ödemesi alındı, yazarkasa fişi kesildi (Z 42 / fiş {num})."

    receipts = terminal.register.printed_receipts()
    assert receipts[-1] == {
        "num": num, "z_num": 42, "cancelled": False, "total": 4250,
        "lines": [
            {"name": "ŞEKERLİ ÇÖREK", "quantity": 2000, "unit_price": 1250, "amount": 2500,
             "department": "2", "barcode": "8690000000012"},
            {"name": "AYRAN", "quantity": 1000, "unit_price": 1750, "amount": 1750,
             "department": "3", "barcode": "200000000002"},
        ],
        "payments": [{"type": "card", "amount": 4250}],
    }
    assert terminal.register.state()["tran_status"] == 1  # no receipt left open


# Baskets whose sum of unrounded lines rounds to another kuruş than the receipt, whose lines the
# register rounds one by one: the card is charged what the receipt says, neither more (the
# register refuses it) nor less (the receipt could not be closed).
@pytest.mark.parametrize("unit_price, amount", [(0.251, 2.008), (0.2488, 1.9904)],
                         ids=["sum-rounds-up", "sum-rounds-down"])
def test_card_payment_is_the_receipt_total_to_the_kurus(terminal, unit_price, amount):
    terminal.register.clear_journal()
    line = {"name": "lokum", "quantity": 4, "unit_price": unit_price, "vat_rate": 10}
    basket = dict(terminal.settings, method="card", amount=amount, cashier="1",
                  cashier_pwd="1234", items=[line, dict(line, name="akide")])
    r = terminal.agent.post("/terminal", basket, timeout=120)
    assert r.status == 200, r.body
    reply = r.json()
    assert reply["status"] == "paid", reply
    [printed] = terminal.register.printed_receipts()
    assert printed["num"] == int(reply["receipt_no"]) and not printed["cancelled"]
    assert printed["total"] == sum(line["amount"] for line in printed["lines"]) == 200
    assert printed["payments"] == [{"type": "card", "amount": 200}]
    assert terminal.register.state()["tran_status"] == 1  # no receipt left open


def test_release_answers_at_once_and_reaches_no_register(terminal):
    terminal.register.clear_journal()
    served = terminal.served()
    r = terminal.agent.post("/terminal/cmd", {"cmd": "release"})
    assert r.status == 200
    assert r.json() == {"message": RELEASED, "ok": True, "status": "paid"}
    assert terminal.served() == served
    assert terminal.register.journal() == []


def test_release_stops_the_bridge_and_a_fresh_one_waits_unconnected(terminal):
    assert terminal.agent.post("/terminal/test", terminal.settings).status == 200
    [paired] = terminal.bridges()
    r = terminal.agent.post("/terminal/cmd", {"cmd": "release"})
    assert r.json()["message"] == RELEASED
    assert wait_for(lambda: terminal.bridges() not in ([], [paired]), 10), terminal.bridges()
    # The register was let go, and the fresh bridge has not connected to it.
    assert wait_for(lambda: any(e.get("event") == "closed" for e in terminal.register.journal()),
                    10)
    terminal.register.clear_journal()
    assert wait_for(lambda: len(terminal.bridges()) == 1, 10)
    assert terminal.register.journal() == []


def test_unknown_or_missing_command_is_refused(terminal):
    served = terminal.served()
    for body in ({"cmd": "raw"}, {"cmd": "Status"}, {"cmd": 5}, {}):
        r = terminal.agent.post("/terminal/cmd", body)
        assert r.status == 400, body
        assert r.body == b'{"error":"Bilinmeyen komut","ok":false}\n'
    r = terminal.agent.get("/terminal")
    assert r.status == 405 and r.json() == {"error": "POST gerekli", "ok": False}
    assert terminal.served() == served


def test_without_the_bridge_file_every_valid_request_gets_501(terminal):
    served = terminal.served()
    exe = terminal.prefix.app_dir() / "pos-kopru.exe"
    saved = exe.read_bytes()
    exe.unlink()
    try:
        for path, body in (("/terminal", {}), ("/terminal/test", terminal.settings),
                           ("/terminal/cmd", {"cmd": "status"}),
                           ("/terminal/cmd", {"cmd": "release"})):
            r = terminal.agent.post(path, body)
            assert r.status == 501, (path, body)
            assert r.json() == {"error": NOT_INSTALLED, "ok": False}
        assert terminal.served() == served
    finally:
        exe.write_bytes(saved)


def test_a_bridge_killed_mid_request_gives_500_and_the_next_request_a_fresh_bridge(terminal):
    assert terminal.agent.post("/terminal/test", terminal.settings).status == 200
    [first] = terminal.bridges()
    terminal.register.set_faults(delay_ms=20000)
    before = len(terminal.register.received())
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        pending = pool.submit(terminal.agent.post, "/terminal/test", terminal.settings,
                              timeout=120)
        # The bridge has asked the register and waits for its answer.
        assert wait_for(lambda: len(terminal.register.received()) > before, 30)
        os.kill(first, signal.SIGKILL)
        r = pending.result(timeout=120)
    assert r.status == 500, r.body
    error = r.json()["error"]
    assert error.startswith("POS cihazına ulaşılamadı: köprü yanıt vermedi: "), error
    assert "pos köprüsü hatası: köprü yanıt vermedi: " in terminal.agent.log_text()

    terminal.register.clear_faults()
    r = terminal.agent.post("/terminal/test", terminal.settings)
    assert r.status == 200 and r.json()["status"] == "paid", r.body
    [second] = terminal.bridges()
    assert second != first


def test_a_request_during_a_slow_exchange_waits_for_it(terminal):
    assert terminal.agent.post("/terminal/test", terminal.settings).status == 200
    terminal.register.set_faults(delay_ms=1500)
    finished = []

    def ask(name):
        r = terminal.agent.post("/terminal/test", terminal.settings, timeout=120)
        finished.append(name)
        return r

    before = len(terminal.register.received())
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        first = pool.submit(ask, "first")
        # The first exchange is under way at the register.
        assert wait_for(lambda: len(terminal.register.received()) > before, 30)
        second = pool.submit(ask, "second")
        replies = [first.result(timeout=120), second.result(timeout=120)]
    for r in replies:
        assert r.status == 200 and r.json()["status"] == "paid", r.body
    assert finished == ["first", "second"]
    assert len(terminal.bridges()) == 1


def test_quit_stops_the_running_bridge_and_the_agent(terminal):
    assert terminal.agent.post("/terminal/test", terminal.settings).status == 200
    assert len(terminal.bridges()) == 1
    terminal.register.clear_journal()
    r = terminal.agent.post("/quit")
    assert r.status == 200
    assert terminal.agent.proc.wait(timeout=30) == 0
    assert net.wait_port_closed(net.AGENT_PORT, 10)
    assert terminal.bridges() == []
    # The bridge released the register before it ended.
    assert wait_for(lambda: any(e.get("event") == "closed" for e in terminal.register.journal()),
                    10)


CLOSING = {"error": "Nimbrel kapanıyor; yazarkasaya hiçbir komut gönderilmedi.", "ok": False}
QUIT_RECEIVED = "kapatma isteği alındı"


@pytest.mark.parametrize("exchange_running", [False, True], ids=["idle", "behind-an-exchange"])
def test_terminal_request_after_quit_reaches_no_register(terminal, exchange_running):
    # The late request goes to a register of its own, so that anything it sent would show there.
    with RegisterSim() as other, concurrent.futures.ThreadPoolExecutor(2) as pool:
        assert terminal.agent.post("/terminal/test", terminal.settings).status == 200
        quits = terminal.agent.log_text().count(QUIT_RECEIVED)
        running = None
        if exchange_running:
            # The quit waits for this exchange, so the agent is still serving when the late
            # request comes.
            terminal.register.set_faults(delay_ms=2000)
            before = len(terminal.register.received())
            running = pool.submit(terminal.agent.post, "/terminal/test", terminal.settings,
                                  timeout=120)
            assert wait_for(lambda: len(terminal.register.received()) > before, 30)
        quit_reply = pool.submit(terminal.agent.post, "/quit", timeout=120)
        assert wait_for(lambda: terminal.agent.log_text().count(QUIT_RECEIVED) > quits, 30)
        try:
            late = terminal.agent.post("/terminal/test", dict(terminal.settings, port=other.port),
                                       timeout=120)
        except OSError:
            # Too late even for a refusal: the agent has ended.
            assert not exchange_running
        else:
            assert (late.status, late.json()) == (503, CLOSING), late.body
        assert quit_reply.result(timeout=120).status == 200
        if running is not None:
            r = running.result(timeout=120)
            assert r.status == 200 and r.json()["status"] == "paid", r.body
        assert terminal.agent.proc.wait(timeout=30) == 0
        assert other.journal() == []

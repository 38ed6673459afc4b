"""A sale through dravok.exe when the chain to the register breaks half-way: the bridge dies, or
the register drops the link after taking the card. The shop must learn the truth about the money,
and the register must not be left with a doubled or dangling receipt."""
import concurrent.futures
import json
import os
import signal
import socket

import pytest

from till import net
from till.procs import wait_for
from till.register import RegisterSim
from till.paths import VERSION

SIMIT = {"name": "simit", "quantity": 2, "unit_price": 7.5, "vat_rate": 10}
SIMIT_LINE = {"name": "SİMİT", "quantity": 2000, "unit_price": 750, "amount": 1500,
              "department": "3", "barcode": "200000000001"}
AYRAN = {"name": "ayran", "quantity": 1, "unit_price": 17.5, "vat_rate": 20}
AYRAN_LINE = {"name": "AYRAN", "quantity": 1000, "unit_price": 1750, "amount": 1750,
              "department": "3", "barcode": "200000000001"}


def receipt(num, lines, total, payments, cancelled=False):
    return {"num": num, "z_num": 42, "cancelled": cancelled, "lines": lines, "total": total,
            "payments": payments}


# Where the bridge dies: the register has taken the lines, or the card too, and keeps its answer
# back. The next sale finds the receipt still open: it cancels an unpaid one; a paid one can no
# longer be cancelled and is closed as the sale it was, with nothing more taken.
STALE = [
    ("lines", 57, 3, [], True),
    ("card", 23, 4, [{"type": "card", "amount": 1500}, {"type": "cash", "amount": 0}], False),
]


@pytest.mark.parametrize("unanswered, tran_status, stale_payments, cancelled",
                         [case[1:] for case in STALE], ids=[case[0] for case in STALE])
def test_bridge_killed_during_a_sale_then_the_next_sale_clears_its_receipt(
        till, unanswered, tran_status, stale_payments, cancelled):
    till.register.set_faults(no_answer=[unanswered])
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        pending = pool.submit(till.agent.post, "/terminal", till.sale(amount=15, items=[SIMIT]),
                              timeout=120)
        assert wait_for(lambda: till.register.received(unanswered), 60)
        [killed] = till.bridges()
        os.kill(killed, signal.SIGKILL)
        r = pending.result(timeout=120)
    assert r.status == 500, r.body
    error = r.json()["error"]
    assert error.startswith("POS cihazına ulaşılamadı: köprü yanıt vermedi: "), error
    assert till.register.state()["tran_status"] == tran_status  # the receipt stays open
    assert till.agent.get("/ping").status == 200

    till.register.clear_faults()
    r = till.agent.post("/terminal", till.sale(amount=17.5, items=[AYRAN]), timeout=120)
    assert r.status == 200, r.body
    reply = r.json()
    assert reply["status"] == "paid", reply
    [fresh] = till.bridges()
    assert fresh != killed
    # The stale receipt cleared once, the new sale printed once, and nothing else.
    num = int(reply["receipt_no"])
    assert till.register.printed_receipts() == [
        receipt(num - 1, [SIMIT_LINE], 1500, stale_payments, cancelled=cancelled),
        receipt(num, [AYRAN_LINE], 1750, [{"type": "card", "amount": 1750}]),
    ]
    assert till.register.state()["tran_status"] == 1


def test_link_dropped_after_the_card_was_charged_and_the_register_closed_the_receipt(till):
    till.register.set_faults(drop_after_payment="finished")
    r = till.agent.post("/terminal", till.sale(amount=15, items=[SIMIT]), timeout=120)
    assert r.status == 200, r.body
    reply = r.json()
    assert (reply["status"], reply["message"]) == ("paid", "Ödeme alındı; fiş cihazda kapandı.")
    assert till.register.printed_receipts() == [
        receipt(int(reply["receipt_no"]), [SIMIT_LINE], 1500, [{"type": "card", "amount": 1500}])]


def test_link_dropped_after_the_card_was_charged_with_the_receipt_still_open(till):
    # The register took the card and waits for the receipt to be closed; the bridge learns of
    # it only from the status it reports after the link comes back.
    till.register.set_faults(drop_after_payment="paid")
    r = till.agent.post("/terminal", till.sale(amount=15, items=[SIMIT]), timeout=150)
    assert r.status == 200, r.body
    reply = r.json()
    num = int(reply["receipt_no"])
    assert (reply["status"], reply["message"]) == (
        "paid", f"Kart ödemesi alındı, yazarkasa fişi kesildi (Z 42 / fiş {num}).")
    # Closed as the sale it was: never cancelled, never paid twice.
    assert till.register.printed_receipts() == [
        receipt(num, [SIMIT_LINE], 1500, [{"type": "card", "amount": 1500}])]
    assert len(till.register.received("msgREQ_DoPayment")) == 1
    assert till.register.state()["tran_status"] == 1


CHECK_THE_DEVICE = ("Yazarkasa ödeme sonrası yanıt vermedi; kartın çekilip çekilmediğini cihazdan / "
                    "slipten kontrol edin. Fiş iptal edilmedi.")


def test_register_silent_after_the_card_payment_says_to_check_and_keeps_the_receipt(till):
    # The link drops on the payment and the register answers nothing more: nobody knows
    # whether the card was charged.
    till.register.set_faults(drop_after_payment="silent")
    r = till.agent.post("/terminal", till.sale(amount=15, items=[SIMIT]), timeout=150)
    assert r.status == 200, r.body
    reply = r.json()
    assert (reply["status"], reply["message"]) == ("failed", CHECK_THE_DEVICE)
    assert "auth_code" not in reply
    # Nothing was cancelled behind the operator's back.
    assert till.register.received("msgREQ_DoTran") == []
    assert till.register.printed_receipts() == []

    till.register.clear_faults()
    r = till.agent.post("/terminal", till.sale(amount=17.5, items=[AYRAN]), timeout=120)
    assert r.status == 200 and r.json()["status"] == "paid", r.body
    num = int(r.json()["receipt_no"])
    assert till.register.printed_receipts() == [
        receipt(num - 1, [SIMIT_LINE], 1500, [], cancelled=True),
        receipt(num, [AYRAN_LINE], 1750, [{"type": "card", "amount": 1750}]),
    ]


PAYMENT_UNCONFIRMED = ("Ödeme doğrulanamadı: bağlantı ödeme sırasında koptu, fiş ödeme "
                       "aşamasında kaldı ve kapatılamadı. Kartın çekilip çekilmediğini cihazdan "
                       "/ slipten kontrol edin. Fiş iptal edilmedi.")


def test_link_dropped_on_the_payment_with_the_receipt_left_unpaid_is_not_called_paid(till):
    # The link drops on the payment and the register comes back with the receipt in its payment
    # phase but nothing paid: the phase alone is no proof that the card was charged.
    till.register.set_faults(drop_after_payment="unpaid")
    try:
        # The bridge polls for up to 45 s, then tries to close for up to a minute.
        r = till.agent.post("/terminal", till.sale(amount=15, items=[SIMIT]), timeout=200)
        assert r.status == 200, r.body
        reply = r.json()
        assert (reply["status"], reply["message"]) == ("failed", PAYMENT_UNCONFIRMED), reply
        assert "auth_code" not in reply
        state = till.register.state()
        assert (state["tran_status"], state["payments"], state["paid"]) == (4, [], 0)
        # One payment asked for, never a second; nothing cancelled or printed.
        assert len(till.register.received("msgREQ_DoPayment")) == 1
        assert till.register.received("msgREQ_DoTran") == []
        assert till.register.printed_receipts() == []
    finally:
        # The receipt can only be put right on the device; the next test needs a register
        # without it.
        till.register.set_state(tran_status=1)


def test_link_dropped_between_sales_is_made_again_by_the_next_sale(till):
    r = till.agent.post("/terminal/test", till.settings)
    assert r.status == 200 and r.json()["status"] == "paid", r.body
    till.register.drop_link()  # the cable pulled and pushed back between two customers
    r = till.agent.post("/terminal", till.sale(amount=15, items=[SIMIT]), timeout=120)
    assert r.status == 200, r.body
    reply = r.json()
    assert reply["status"] == "paid", reply
    assert till.register.printed_receipts() == [
        receipt(int(reply["receipt_no"]), [SIMIT_LINE], 1500, [{"type": "card", "amount": 1500}])]


def test_register_switched_off_then_on_again(till):
    with RegisterSim() as sim:
        port = sim.port
        settings = dict(till.settings, port=port)
        assert till.agent.post("/terminal/test", settings).json()["status"] == "paid"
    # Off: the agent answers with the bridge's Turkish reason after one more try.
    r = till.agent.post("/terminal/test", settings, timeout=120)
    assert r.status == 200, r.body
    reply = r.json()
    assert reply["status"] == "error" and reply["message"].startswith("Cihaza bağlanılamadı ("), \
        reply
    assert "restart" not in reply
    assert till.agent.get("/ping").status == 200
    with RegisterSim(port=port) as sim:
        r = till.agent.post("/terminal/test", settings, timeout=120)
        assert r.status == 200 and r.json()["status"] == "paid", r.body
        assert sim.received("msgREQ_GMP3Pair")


def test_agent_killed_during_a_sale_then_started_again(till):
    till.register.set_faults(no_answer=[57])
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        pending = pool.submit(till.agent.post, "/terminal", till.sale(amount=15, items=[SIMIT]),
                              timeout=120)
        assert wait_for(lambda: till.register.received("msgREQ_BatchTran"), 60)
        [orphan] = till.bridges()
        till.agent.proc.kill()  # ended by force, as an update or a crash does
        till.agent.proc.wait(30)
        with pytest.raises(OSError):
            pending.result(timeout=60)
    till.register.clear_faults()
    # Its input gone, the orphaned bridge lets go of the register and ends by itself.
    assert wait_for(lambda: orphan not in till.bridges(), 60)

    till.agent.proc = None
    till.agent.start()
    r = till.agent.post("/terminal", till.sale(amount=17.5, items=[AYRAN]), timeout=120)
    assert r.status == 200, r.body
    reply = r.json()
    assert reply["status"] == "paid", reply
    num = int(reply["receipt_no"])
    assert till.register.printed_receipts() == [
        receipt(num - 1, [SIMIT_LINE], 1500, [], cancelled=True),
        receipt(num, [AYRAN_LINE], 1750, [{"type": "card", "amount": 1750}]),
    ]
    assert till.register.state()["tran_status"] == 1


def test_agent_killed_while_its_bridge_waits_leaves_neither_port_nor_connection_open(till):
    # A browser's keep-alive connection from before the bridge started: a bridge holding a copy
    # of its socket would keep it open after the agent is gone.
    kept = socket.create_connection((net.AGENT_HOST, net.AGENT_PORT), timeout=10)
    try:
        kept.sendall(b"GET /ping HTTP/1.1\r\nHost: 127.0.0.1:17788\r\n\r\n")
        assert net.read_reply(kept).status == 200
        # The register takes the card and never answers: the bridge waits for it for minutes.
        till.register.set_faults(no_answer=[23])
        with concurrent.futures.ThreadPoolExecutor(1) as pool:
            pending = pool.submit(till.agent.post, "/terminal",
                                  till.sale(amount=15, items=[SIMIT]), timeout=120)
            assert wait_for(lambda: till.register.received("msgREQ_DoPayment"), 60)
            [orphan] = till.bridges()
            till.agent.proc.kill()  # ended by force, as an update or a crash does
            till.agent.proc.wait(30)
            with pytest.raises(OSError):
                pending.result(timeout=60)
            assert net.wait_port_closed(net.AGENT_PORT, 5)
            assert net.ended(kept, 10)
    finally:
        kept.close()
    # The bridge ends with its agent, though it was still waiting for the register: left
    # running, it would go on talking to the register beside the next agent's bridge.
    assert wait_for(lambda: orphan not in till.bridges(), 30)

    # A new agent in the same prefix serves.
    till.agent.proc = None
    till.agent.start()
    assert till.agent.get("/ping").status == 200

    # The next sale closes the receipt the orphan left paid and open, then sells.
    till.register.clear_faults()
    r = till.agent.post("/terminal", till.sale(amount=17.5, items=[AYRAN]), timeout=120)
    assert r.status == 200 and r.json()["status"] == "paid", r.body
    assert till.register.state()["tran_status"] == 1


def test_quit_during_a_sale_lets_the_sale_finish_first(till):
    till.register.set_faults(delay_ms=1000)  # a slow register: the sale takes several seconds
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        sale = pool.submit(till.agent.post, "/terminal", till.sale(amount=15, items=[SIMIT]),
                           timeout=120)
        assert wait_for(lambda: till.register.received("msgREQ_RcptBegin"), 60)
        quit_reply = pool.submit(till.agent.post, "/quit", timeout=120)
        r = sale.result(timeout=120)
        assert r.status == 200, r.body
        reply = r.json()
        assert reply["status"] == "paid", reply
        q = quit_reply.result(timeout=120)
    assert q.status == 200 and q.json() == {"ok": True, "version": VERSION}
    assert till.agent.proc.wait(timeout=30) == 0
    assert till.register.printed_receipts() == [
        receipt(int(reply["receipt_no"]), [SIMIT_LINE], 1500, [{"type": "card", "amount": 1500}])]
    assert wait_for(lambda: till.bridges() == [], 30)


def test_browser_gone_during_a_sale_the_sale_still_finishes(till):
    # The cashier reloads the page while the customer's card is being read.
    till.register.set_faults(delay_ms=1000)
    body = json.dumps(till.sale(amount=15, items=[SIMIT])).encode()
    conn = socket.create_connection((net.AGENT_HOST, net.AGENT_PORT), timeout=10)
    conn.sendall(b"POST /terminal HTTP/1.1\r\nHost: 127.0.0.1:17788\r\n"
                 b"Content-Type: application/json\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
    assert wait_for(lambda: till.register.received("msgREQ_RcptBegin"), 60)
    conn.close()

    # The next request waits for the sale, which ends as it would have with the page open.
    r = till.agent.post("/terminal/cmd", dict(till.settings, cmd="status"), timeout=120)
    assert r.status == 200 and r.json()["status"] == "paid", r.body
    [printed] = till.register.printed_receipts()
    assert printed == receipt(printed["num"], [SIMIT_LINE], 1500,
                              [{"type": "card", "amount": 1500}])
    assert till.register.state()["tran_status"] == 1


def test_bridge_file_spoiled_while_the_agent_runs_is_put_right_by_the_next_start(till):
    exe = till.prefix.app_dir() / "pos-kopru.exe"
    good = exe.read_bytes()
    exe.write_bytes(b"bozuk")  # damaged by a disk error or a virus scanner
    # The warm bridge started before runs on; once it has ended, no fresh one can start.
    till.release()
    r = till.agent.post("/terminal/test", till.settings, timeout=60)
    assert r.status == 500, r.body
    assert r.json()["error"].startswith("POS cihazına ulaşılamadı: "), r.body
    assert till.bridges() == []
    # The warmer tries too, after its back-off when the overwritten bridge crashed soon after it
    # started.
    assert wait_for(lambda: "pos köprüsü önceden başlatılamadı: " in till.agent.log_text(), 30), \
        till.agent.log_text()[-3000:]
    assert till.agent.get("/ping").status == 200

    till.agent.stop()
    till.agent.start()
    assert exe.read_bytes() == good
    r = till.agent.post("/terminal/test", till.settings, timeout=60)
    assert r.status == 200 and r.json()["status"] == "paid", r.body

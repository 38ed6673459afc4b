"""Keyed sales through dravok.exe and the real bridge against the register simulator: a sale
repeated under its Idempotency-Key answers the first outcome, and after the bridge or the agent
dies mid-sale the repeat settles the truth from the register without charging the card again."""
import concurrent.futures
import os
import signal
import subprocess
import uuid

import pytest

from till.paths import WINDOWS_BUILD
from till.procs import wait_for

SIMIT = {"name": "simit", "quantity": 2, "unit_price": 7.5, "vat_rate": 10}
SIMIT_LINE = {"name": "SİMİT", "quantity": 2000, "unit_price": 750, "amount": 1500,
              "department": "3", "barcode": "200000000001"}
JOURNAL = "satis-gunlugu.jsonl"
# Holds a file open without sharing until its standard input ends.
FILE_HOLDER = WINDOWS_BUILD / "tests" / "install_probes" / "file_holder.exe"


def receipt(num, payments, cancelled=False):
    return {"num": num, "z_num": 42, "cancelled": cancelled, "lines": [SIMIT_LINE],
            "total": 1500, "payments": payments}


CARD = [{"type": "card", "amount": 1500}]


def keyed(key):
    return {"Idempotency-Key": key, "Content-Type": "application/json"}


def new_key():
    return "sepet-" + uuid.uuid4().hex


def post_sale(till, key, timeout=150, **basket):
    basket = basket or {"amount": 15, "items": [SIMIT]}
    return till.agent.post("/terminal", till.sale(**basket), headers=keyed(key) if key else None,
                           timeout=timeout)


def test_a_keyed_sale_posted_again_answers_the_first_reply_without_the_register(till):
    key = new_key()
    first = post_sale(till, key)
    assert first.status == 200, first.body
    assert first.json()["status"] == "paid"
    seen = len(till.register.journal())

    again = post_sale(till, key)
    assert again.status == 200, again.body
    replayed = again.json()
    assert replayed.pop("replayed") is True
    assert replayed == first.json()
    # Not one exchange with the register for the repeat.
    assert len(till.register.journal()) == seen
    assert till.register.printed_receipts() == [receipt(int(first.json()["receipt_no"]), CARD)]


def test_another_body_under_a_used_key_is_422_and_sends_nothing(till):
    key = new_key()
    assert post_sale(till, key).json()["status"] == "paid"
    seen = len(till.register.journal())
    other = post_sale(till, key, amount=7.5, items=[dict(SIMIT, quantity=1)])
    assert other.status == 422, other.body
    assert other.json() == {
        "ok": False,
        "error": "Bu Idempotency-Key daha önce başka bir istekle kullanıldı; istek yazarkasaya "
                 "gönderilmedi. Her yeni satış denemesi için yeni bir anahtar gönderin."}
    assert len(till.register.journal()) == seen


def test_a_bad_key_is_400_and_reaches_no_bridge(till):
    served = till.served()
    r = till.agent.post("/terminal", till.sale(amount=15, items=[SIMIT]),
                        headers=keyed("iki kelime"), timeout=30)
    assert r.status == 400, r.body
    assert r.json()["error"].startswith("Geçersiz Idempotency-Key")
    assert till.served() == served


def test_two_posts_with_one_key_at_once_make_one_payment(till):
    key = new_key()
    till.register.set_faults(delay_ms=300)  # long enough for the two to overlap
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        replies = list(pool.map(lambda _: post_sale(till, key), range(2)))
    assert len(till.register.received("msgREQ_DoPayment")) == 1
    paid = [r for r in replies if r.status == 200 and r.json()["status"] == "paid"]
    assert paid, [r.body for r in replies]
    # The other one is the same sale answered again, or was turned away while it ran.
    for r in replies:
        assert r.status in (200, 503), r.body
    assert len(till.register.printed_receipts()) == 1


@pytest.mark.parametrize("who", ["bridge", "agent"])
def test_killed_right_after_the_card_was_accepted_the_repeat_closes_the_receipt(till, who):
    key = new_key()
    # The register takes the card and keeps its answer back.
    till.register.set_faults(no_answer=[23])
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        pending = pool.submit(post_sale, till, key)
        assert wait_for(lambda: till.register.received("msgREQ_DoPayment"), 60)
        [bridge] = till.bridges()
        if who == "bridge":
            os.kill(bridge, signal.SIGKILL)
            assert pending.result(timeout=120).status == 500
        else:
            till.agent.proc.kill()  # ended by force, as an update or a crash does
            till.agent.proc.wait(30)
            with pytest.raises(OSError):
                pending.result(timeout=60)
    # The bridge ends with its agent: left running, it would wait minutes for the register's
    # answer and then write its own outcome beside the next agent's bridge.
    assert wait_for(lambda: bridge not in till.bridges(), 30)
    assert till.register.state()["tran_status"] == 4  # paid, the receipt still open
    till.register.clear_faults()
    if who == "agent":
        till.agent.proc = None
        till.agent.start()

    r = post_sale(till, key)
    assert r.status == 200, r.body
    reply = r.json()
    num = int(reply["receipt_no"])
    assert (reply["status"], reply["message"]) == (
        "paid", f"Ödeme önceki denemede alınmıştı; fiş şimdi kapatıldı (Z 42 / fiş {num}).")
    assert len(till.register.received("msgREQ_DoPayment")) == 1
    assert till.register.printed_receipts() == [receipt(num, CARD)]
    assert till.register.state()["tran_status"] == 1

    again = post_sale(till, key)
    assert again.json()["replayed"] is True and again.json()["status"] == "paid"
    assert len(till.register.received("msgREQ_DoPayment")) == 1
    assert len(till.bridges()) == 1
    # The answer holds after a restart of the agent too.
    till.agent.stop()
    assert wait_for(lambda: till.bridges() == [], 30)
    till.agent.start()
    after = post_sale(till, key)
    assert after.json()["replayed"] is True and after.json()["status"] == "paid", after.body
    assert len(till.register.received("msgREQ_DoPayment")) == 1


def test_a_receipt_found_ended_after_an_unanswered_payment_is_not_called_paid(till):
    key = new_key()
    # The card is refused at the reader, and the refusal never reaches the bridge.
    till.register.set_faults(card_timeout=True, no_answer=[23])
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        pending = pool.submit(post_sale, till, key)
        assert wait_for(lambda: till.register.received("msgREQ_DoPayment"), 60)
        [bridge] = till.bridges()
        os.kill(bridge, signal.SIGKILL)
        assert pending.result(timeout=120).status == 500
    till.register.clear_faults()
    # The receipt is ended at the register itself: closed or cancelled, its status is the same.
    assert till.register.state()["tran_status"] == 3
    till.register.set_state(tran_status=1)

    r = post_sale(till, key)
    assert r.status == 200, r.body
    reply = r.json()
    assert reply["status"] == "failed", reply
    assert reply["message"].startswith("Önceki denemenin sonucu yazarkasadan doğrulanamadı"), reply
    assert len(till.register.received("msgREQ_DoPayment")) == 1
    assert till.register.state()["payments"] == []


def test_a_journal_held_by_another_program_refuses_keyed_sales_until_it_is_let_go(till):
    key = new_key()
    assert post_sale(till, key).json()["status"] == "paid"
    journal = till.prefix.app_dir() / JOURNAL
    # Taken while the bridge that read the journal idles (it opens the file only to read or
    # append).
    holder = till.prefix.popen([str(FILE_HOLDER), "Z:" + str(journal).replace("/", "\\")],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        assert holder.stdout.readline() == b"tutuluyor\n"
        # Only then does that bridge end: every bridge after it starts while the journal is held,
        # however soon the warm one comes. What needs no key goes on.
        till.release()
        status = till.agent.post("/terminal/cmd", dict(till.settings, cmd="status"), timeout=60)
        assert status.status == 200 and status.json()["status"] == "paid", status.body
        refused = post_sale(till, key)
        assert refused.status == 200, refused.body
        assert refused.json()["status"] == "error"
        assert refused.json()["message"].startswith("Satış günlüğü okunamadı ("), refused.body
    finally:
        holder.stdin.close()
        holder.wait(30)
    # Let go: the same bridge reads the journal at the next keyed request.
    again = post_sale(till, key)
    assert again.json()["replayed"] is True and again.json()["status"] == "paid", again.body
    assert len(till.register.received("msgREQ_DoPayment")) == 1
    assert len(till.register.printed_receipts()) == 1


def test_a_torn_last_journal_line_is_ignored(till):
    key = new_key()
    assert post_sale(till, key).json()["status"] == "paid"
    till.release()
    journal = till.prefix.app_dir() / JOURNAL
    with journal.open("ab") as f:
        f.write(b'{"time":1765000000,"key":"yirtik","step":"rec')

    assert post_sale(till, key).json()["replayed"] is True
    other = new_key()
    assert post_sale(till, other).json()["status"] == "paid"
    # The torn line keeps a line of its own; the new key's lines after it are whole and read
    # back after a restart.
    torn = [line for line in journal.read_bytes().split(b"\n") if b"yirtik" in line]
    assert torn == [b'{"time":1765000000,"key":"yirtik","step":"rec']
    till.release()
    assert post_sale(till, other).json()["replayed"] is True
    assert len(till.register.received("msgREQ_DoPayment")) == 2


def test_without_a_key_two_posts_are_two_sales(till):
    for _ in range(2):
        r = post_sale(till, None)
        assert r.status == 200 and r.json()["status"] == "paid", r.body
        assert "replayed" not in r.json()
    assert len(till.register.received("msgREQ_DoPayment")) == 2
    assert len(till.register.printed_receipts()) == 2


def test_the_status_page_lists_keyed_sales_with_their_repeats(till):
    key = new_key()
    for _ in range(3):
        post_sale(till, key)
    page = till.agent.get("/").body.decode("utf-8")
    table = page[page.index("<h2>Son anahtarlı POS istekleri</h2>"):]
    row = table[:table.index("</tr>", table.index("<td>"))]
    assert "<td>satış</td><td>15,00 TL</td><td>kart</td><td>ödendi: Kart ödemesi alındı" in row, row
    assert row.endswith("<td>2</td>"), row

"""Receipts, copies and the drawer through dravok.exe under Wine, Wine's winspool, our cupsd and
the capture printers, compared byte for byte."""
import json
import select
import socket

import pytest

from till import net
from till.capture_printer import render
from till.paths import VERSION

MIB = 1 << 20

EXAMPLE_CUT = {
    "printer": "Kasa", "width": 32, "codepage": 13, "cut": True, "drawer": False,
    "lines": [{"t": "Çay", "a": "c", "b": True, "h": False}],
}
EXAMPLE_CUT_BYTES = bytes.fromhex(
    "1B40 1B740D 1B6101 1B4501 8061790A 1B4500 1B6100 1B6404 1D564200")

EXAMPLE_DRAWER = {
    "printer": "Mutfak", "width": 42, "codepage": 48, "cut": False, "drawer": True,
    "lines": [{"t": "TOPLAM 125,50 ₺", "a": "r", "b": True, "h": True}],
}
EXAMPLE_DRAWER_BYTES = bytes.fromhex(
    "1B40 1B700019FA 1B7430 1B6102 1B4501 1D2111 544F504C414D203132352C353020544C0A 1D2100 "
    "1B4500 1B6100 1B6404")

FEED_ONLY = bytes.fromhex("1B40 1B6100 1B6404")


def ok(reply, replaced=0):
    """A receipt that printed, with `replaced` characters its code page could not hold."""
    assert reply.status == 200, reply.body
    assert reply.json() == ({"ok": True, "replaced": replaced} if replaced else {"ok": True})


def test_printers_lists_the_cups_queues_with_the_default_marked(till):
    r = till.agent.get("/printers")
    assert r.status == 200
    body = r.json()
    assert body["ok"] is True and body["version"] == VERSION
    assert sorted((p["name"], p["default"]) for p in body["printers"]) == [
        ("Kasa", True), ("Mutfak", False)]
    assert all(list(p) == ["name", "default", "kind", "status", "drawer"]
               for p in body["printers"])
    # The spooler's own word on each queue (Wine's queues say nothing is wrong).
    assert all((p["kind"], p["status"], p["drawer"]) == ("spooler", "ready", "unknown")
               for p in body["printers"])


# The second's ₺ is not in Windows-1254: it prints as "TL", and the reply says so.
@pytest.mark.parametrize("job,queue,expected,replaced", [
    (EXAMPLE_CUT, "Kasa", EXAMPLE_CUT_BYTES, 0),
    (EXAMPLE_DRAWER, "Mutfak", EXAMPLE_DRAWER_BYTES, 1),
], ids=["centred-bold-pc857-cut", "right-double-drawer-1254"])
def test_worked_examples_arrive_byte_for_byte(fresh, job, queue, expected, replaced):
    ok(fresh.agent.post("/print", job), replaced)
    fresh.settle()
    docs = fresh.all_docs()
    assert docs[queue] == [expected], render(docs[queue][0]) if docs[queue] else docs
    other = [name for name in docs if name != queue]
    assert all(docs[name] == [] for name in other)


@pytest.mark.parametrize("copies,documents", [(0, 1), (1, 1), (5, 5), (6, 1), (-2, 1)])
def test_copies(fresh, copies, documents):
    ok(fresh.agent.post("/print", {"printer": "Kasa", "copies": copies}))
    fresh.settle()
    assert fresh.docs("Kasa") == [FEED_ONLY] * documents
    assert fresh.docs("Mutfak") == []


def test_drawer_delivers_exactly_the_pulse(fresh):
    r = fresh.agent.post("/drawer", {"printer": "Kasa", "width": "yanlış", "cut": True})
    ok(r)
    fresh.settle()
    assert fresh.docs("Kasa") == [bytes.fromhex("1B700019FA")]
    assert "Talvoren çekmece" in (fresh.printer.cups.root / "log" / "page_log").read_text(
        errors="replace")


def test_unknown_queue_fails_and_prints_nothing(fresh):
    r = fresh.agent.post("/print", {"printer": "Yok", "lines": [{"t": "x"}]})
    assert r.status == 500
    body = r.json()
    print("unknown queue:", body["error"])
    assert body["ok"] is False
    assert body["error"].startswith("Yazdırılamadı: yazıcı açılamadı (")
    assert body["error"].endswith(")") and len(body["error"]) > len(
        "Yazdırılamadı: yazıcı açılamadı ()")
    fresh.settle()
    assert fresh.all_docs() == {"Kasa": [], "Mutfak": []}
    # The log line carries the error's own text, not the reply's words before it.
    assert "yazdırma hatası (Yok): yazıcı açılamadı (" in fresh.agent.log_text()


def test_body_over_a_mebibyte_whose_json_ends_within_the_limit_prints(fresh):
    job = b'{"printer":"Kasa","lines":[{"t":"' + b"x" * 1000 + b'"}]}'
    body = job + b" " * (MIB + 4096 - len(job))
    assert len(body) > MIB
    ok(fresh.agent.post("/print", body))
    fresh.settle()
    assert len(fresh.docs("Kasa")) == 1
    assert fresh.docs("Kasa")[0].count(b"x") == 1000


def test_body_whose_json_runs_past_the_limit_is_refused(fresh):
    body = b'{"printer":"Kasa","lines":[{"t":"' + b"x" * MIB + b'"}]}'
    r = fresh.agent.post("/print", body)
    assert r.status == 400
    assert r.json() == {"error": "Geçersiz istek", "ok": False}
    fresh.settle()
    assert fresh.all_docs() == {"Kasa": [], "Mutfak": []}


def test_refusals_print_nothing(fresh):
    r = fresh.agent.get("/print")
    assert (r.status, r.json()) == (405, {"error": "POST gerekli", "ok": False})
    r = fresh.agent.post("/print", {"lines": []})
    assert (r.status, r.json()) == (400, {"error": "Yazıcı seçilmedi", "ok": False})
    r = fresh.agent.get("/drawer")
    assert (r.status, r.json()) == (400, {"error": "Yazıcı seçilmedi", "ok": False})
    fresh.settle()
    assert fresh.all_docs() == {"Kasa": [], "Mutfak": []}


def test_name_cut_inside_an_emoji_still_prints(fresh):
    # A browser that cuts a product name inside a surrogate pair sends a lone surrogate.
    job = {"printer": "Kasa", "codepage": 13, "lines": [{"t": "Çay \ud83c"}, {"t": "\udf4e"}]}
    body = json.dumps(job)
    assert "\\ud83c" in body and "\\udf4e" in body
    # Each half of the emoji prints as "?".
    ok(fresh.agent.post("/print", body), replaced=2)
    fresh.settle()
    assert fresh.docs("Kasa") == [bytes.fromhex(
        "1B40 1B740D 1B6100 806179203F0A 1B6100 3F0A 1B6100 1B6404")]


def test_receipts_stalled_in_their_body_hold_no_worker(fresh):
    # More senders than the agent has workers, each stopped one byte into its receipt.
    job = json.dumps(EXAMPLE_CUT).encode()
    head = (b"POST /print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            b"Content-Length: %d\r\n\r\n" % len(job))
    held = []
    try:
        for _ in range(40):
            s = socket.create_connection((net.AGENT_HOST, net.AGENT_PORT), timeout=30)
            held.append(s)
            s.sendall(head + job[:1])
        r = fresh.agent.get("/printers", timeout=60)
        assert r.status == 200 and sorted(p["name"] for p in r.json()["printers"]) == [
            "Kasa", "Mutfak"], r.body
        ok(fresh.agent.post("/print", EXAMPLE_CUT, timeout=60))
        # Answered while every stalled sender is still waiting, neither refused nor timed out.
        waiting, _, _ = select.select(held, [], [], 0)
        assert waiting == []
    finally:
        for s in held:
            s.close()
    fresh.settle()
    # Only the whole receipt printed; none of the stalled ones.
    assert fresh.all_docs() == {"Kasa": [EXAMPLE_CUT_BYTES], "Mutfak": []}

"""Held receipts through dravok.exe under Wine to a network capture printer: a receipt refused
for paper out with hold_seconds prints once by itself when paper is back; one whose time passed
never prints; a held receipt survives a restart of the agent; one the agent was killed while
printing is never printed again by itself; its key answers what became of it; and the till test
page holding one."""
import concurrent.futures
import json
import uuid

import pytest

from till import net
from till.browser import element_text, replies, run_steps
from till.capture_printer import text_of
from till.devtools import CHROMIUM, Chromium
from till.kitchen_till import kitchen_till
from till.procs import wait_for
from till.test_page_server import TestPageServer

FOLDER = "bekleyen-fisler"
PAPER_OUT = "Yazıcının kağıdı bitti: Mutfak"


def order(first, lines=3, hold=600):
    job = {"printer": "Mutfak", "codepage": 13, "cut": True,
           "lines": [{"t": first}] + [{"t": f"{n:02d} Ayran"} for n in range(lines)]}
    if hold is not None:
        job["hold_seconds"] = hold
    return job


def keyed(key):
    return {"Idempotency-Key": key, "Content-Type": "application/json"}


def held_list(agent):
    r = agent.get("/print/held")
    assert r.status == 200, r.body
    return r.json()["held"]


def held_files(prefix):
    folder = prefix.app_dir() / FOLDER
    if not folder.exists():
        return {}
    return {p.stem: json.loads(p.read_text(encoding="utf-8")) for p in folder.glob("*.json")}


@pytest.fixture(scope="module")
def held_till(shared_prefix):
    with kitchen_till(shared_prefix("held-receipts")) as parts:
        yield parts


@pytest.fixture
def till(held_till):
    agent, kitchen = held_till["agent"], held_till["kitchen"]
    if agent.proc is None:
        agent.start()
    # What an earlier test left held goes, so that each starts with none.
    for h in held_list(agent):
        assert net.request("DELETE", f"/print/held/{h['id']}").status == 200
    kitchen.set_status("ready")
    kitchen.set_pace()
    kitchen.clear()
    return held_till


def hold_one(agent, kitchen, first, **kw):
    kitchen.set_status("paper_out")
    r = agent.post("/print", order(first, **kw.pop("job", {})), **kw)
    assert r.status == 202, r.body
    body = r.json()
    assert body["ok"] is False and body["printer_status"] == "paper_out"
    assert body["error"] == PAPER_OUT
    return body["held"]


def test_a_receipt_held_for_paper_prints_once_when_paper_is_back(till):
    agent, kitchen = till["agent"], till["kitchen"]
    first = hold_one(agent, kitchen, "MASA 4")
    second = hold_one(agent, kitchen, "MASA 7")
    listed = held_list(agent)
    assert [(h["id"], h["printer"], h["first_line"], h["why"]) for h in listed] == [
        (first["id"], "Mutfak", "MASA 4", PAPER_OUT), (second["id"], "Mutfak", "MASA 7", PAPER_OUT)]
    assert listed[0]["until"] == first["until"] and listed[0]["since"] <= listed[0]["until"]
    assert kitchen.documents == []
    # Paper in: both print by themselves, in the order held, each once.
    kitchen.set_status("ready")
    docs = kitchen.wait_for(2)
    assert "MASA 4" in text_of(docs[0]) and "MASA 7" in text_of(docs[1]), docs
    assert wait_for(lambda: held_list(agent) == [], 30)
    assert held_files(till["prefix"]) == {}
    assert len(kitchen.documents) == 2
    assert "bekleyen fiş yazdırıldı (Mutfak): MASA 4" in agent.log_text()


def test_a_held_receipt_whose_time_passes_is_dropped_and_never_prints(till):
    agent, kitchen = till["agent"], till["kitchen"]
    hold_one(agent, kitchen, "ESKİ FİŞ", job={"hold": 2})
    kept = hold_one(agent, kitchen, "YENİ FİŞ")
    assert wait_for(lambda: [h["id"] for h in held_list(agent)] == [kept["id"]], 30)
    assert "bekleyen fişin süresi doldu, yazdırılmadı (Mutfak): ESKİ FİŞ" in agent.log_text()
    kitchen.set_status("ready")
    [doc] = kitchen.wait_for(1)
    assert wait_for(lambda: held_list(agent) == [], 30)
    assert "YENİ FİŞ" in text_of(doc)
    assert [d for d in kitchen.documents if "ESKİ FİŞ" in text_of(d)] == []


def test_a_held_receipt_survives_a_restart_and_prints_after_it(till):
    agent, kitchen, prefix = till["agent"], till["kitchen"], till["prefix"]
    held = hold_one(agent, kitchen, "GECE SİPARİŞİ")
    agent.stop()
    assert held["id"] in held_files(prefix)
    agent.start()
    assert [h["id"] for h in held_list(agent)] == [held["id"]]
    kitchen.set_status("ready")
    [doc] = kitchen.wait_for(1)
    assert "GECE SİPARİŞİ" in text_of(doc)
    assert wait_for(lambda: held_list(agent) == [], 30)


def test_the_key_of_a_held_receipt_answers_what_became_of_it(till):
    agent, kitchen = till["agent"], till["kitchen"]
    key = "fis-" + uuid.uuid4().hex
    held = hold_one(agent, kitchen, "PAKET 12", headers=keyed(key))
    # Waiting: a repeat answers where it is, prints nothing and holds nothing more.
    again = agent.post("/print", order("PAKET 12"), headers=keyed(key))
    assert again.status == 202 and again.json()["held"] == held and again.json()["replayed"]
    assert len(held_list(agent)) == 1
    # By hand while paper is still out: 503, still held.
    r = agent.post(f"/print/held/{held['id']}")
    assert (r.status, r.json().get("printer_status")) == (503, "paper_out"), r.body
    kitchen.set_status("ready")
    kitchen.wait_for(1)
    assert wait_for(lambda: held_list(agent) == [], 30)
    printed = agent.post("/print", order("PAKET 12"), headers=keyed(key))
    assert (printed.status, printed.json()) == (200, {"ok": True, "replayed": True})
    assert len(kitchen.documents) == 1


def test_a_discarded_receipt_never_prints_and_its_key_says_so(till):
    agent, kitchen = till["agent"], till["kitchen"]
    key = "fis-" + uuid.uuid4().hex
    held = hold_one(agent, kitchen, "İPTAL", headers=keyed(key))
    assert net.request("DELETE", f"/print/held/{held['id']}").json() == {"ok": True}
    r = net.request("DELETE", f"/print/held/{held['id']}")
    assert (r.status, r.json()["error"]) == (404, f"Bu numarayla bekleyen fiş yok: {held['id']}")
    assert agent.post(f"/print/held/{held['id']}").status == 404
    gone = agent.post("/print", order("İPTAL"), headers=keyed(key))
    assert (gone.status, gone.json()) == (
        410, {"error": "Bekleyen fiş silindi; yazdırılmadı.", "ok": False, "replayed": True})
    # Paper back, and another receipt held and printed after it: the discarded one is not.
    hold_one(agent, kitchen, "SONRAKİ")
    kitchen.set_status("ready")
    [doc] = kitchen.wait_for(1)
    assert wait_for(lambda: held_list(agent) == [], 30)
    assert "SONRAKİ" in text_of(doc) and len(kitchen.documents) == 1


def test_a_held_receipt_the_agent_was_killed_while_printing_is_not_printed_again(till):
    agent, kitchen, prefix = till["agent"], till["kitchen"], till["prefix"]
    key = "fis-" + uuid.uuid4().hex
    held = hold_one(agent, kitchen, "YARIM KALAN", headers=keyed(key), job={"lines": 80})
    # So slow that the agent is still sending when it is killed.
    kitchen.set_pace(takes_per_second=200)
    kitchen.set_status("ready")
    assert wait_for(lambda: held_files(prefix).get(held["id"], {}).get("state") == "sending", 30)
    agent.proc.kill()
    agent.proc.wait(30)
    agent.proc = None
    kitchen.set_pace()
    assert wait_for(lambda: len(kitchen.documents) == 1, 30)
    agent.start()
    [listed] = held_list(agent)
    assert listed["id"] == held["id"]
    assert listed["why"] == ("Nimbrel bu fişi yazdırırken kapandı; yazdırılıp yazdırılmadığı "
                             "bilinmiyor.")
    r = agent.post("/print", order("YARIM KALAN", lines=80), headers=keyed(key))
    assert r.status == 409, r.body
    # A receipt held after it prints in the round that passes it over: it is not printed again
    # by itself.
    hold_one(agent, kitchen, "ARDINDAN")
    kitchen.set_status("ready")
    docs = kitchen.wait_for(2)
    assert "ARDINDAN" in text_of(docs[1]) and len(kitchen.documents) == 2
    # By hand, the cashier may print it again.
    assert agent.post(f"/print/held/{held['id']}").status == 200
    assert len(kitchen.wait_for(3)) == 3
    assert held_list(agent) == []


def test_hold_seconds_outside_its_range_is_refused_and_prints_nothing(till):
    agent, kitchen = till["agent"], till["kitchen"]
    for hold in [0, -1, 86401, 10**12]:
        r = agent.post("/print", order("X", hold=hold))
        if hold == 0:
            assert r.status == 200, r.body  # as left out, as every number of a job
            continue
        assert (r.status, r.json()) == (
            400, {"error": "“hold_seconds” 1 ile 86400 arasında olmalı", "ok": False}), hold
    assert len(kitchen.wait_for(1)) == 1
    # Without hold_seconds a refusal stays a refusal, and nothing is kept.
    kitchen.set_status("paper_out")
    r = agent.post("/print", order("X", hold=None))
    assert (r.status, r.json()["printer_status"]) == (503, "paper_out")
    assert held_list(agent) == []


def test_two_holds_under_one_key_at_once_keep_one_receipt(till):
    agent, kitchen = till["agent"], till["kitchen"]
    key = "fis-" + uuid.uuid4().hex
    kitchen.set_status("paper_out")
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        replies = list(pool.map(
            lambda _: agent.post("/print", order("ÇİFT"), headers=keyed(key), timeout=60),
            range(2)))
    statuses = sorted(r.status for r in replies)
    assert statuses in ([202, 202], [202, 503]), [r.body for r in replies]
    assert len(held_list(agent)) == 1
    kitchen.set_status("ready")
    kitchen.wait_for(1)
    assert wait_for(lambda: held_list(agent) == [], 30)
    assert len(kitchen.documents) == 1


@pytest.mark.skipif(CHROMIUM is None, reason="Debian chromium is not installed")
def test_the_test_page_holds_a_refused_receipt_and_tells_the_drawer(till):
    agent, kitchen = till["agent"], till["kitchen"]
    kitchen.set_status("paper_out")
    kitchen.set_drawer(False)
    steps = "print,held,drawer-status"
    with TestPageServer() as page, Chromium("--hide-scrollbars") as browser:
        dom = run_steps(browser, f"http://127.0.0.1:{page.port}/?run={steps}&printer=Mutfak"
                                 "&hold=1", steps)
    assert [(p, s) for p, s, _ in replies(dom)] == [
        ("/print", "202"), ("/print/preview", "200"), ("/print/held", "200"),
        ("/drawer/status?printer=Mutfak", "200")], replies(dom)
    assert element_text(dom, "held-result") == "1 bekleyen fiş"
    assert element_text(dom, "printer-result") == "Çekmece kapalı"
    [held] = held_list(agent)
    assert f'data-id="{held["id"]}"' in dom
    kitchen.set_status("ready")
    kitchen.wait_for(1)
    assert wait_for(lambda: held_list(agent) == [], 30)

"""/health under Wine: every part of the till as last known, and the problems that need a
person, each name first; the status page shows them at the top."""
import concurrent.futures
import re
import uuid

from till import net
from till.procs import wait_for

PAPER_OUT = "Mutfak yazıcısının kağıdı bitti"
UNREACHABLE = "Kapalı yazıcısına ulaşılamıyor"
REGISTER = "Yazarkasaya ulaşılamıyor"


def health():
    r = net.request("GET", "/health")
    assert r.status == 200, r.body
    return r.json()


def test_the_report_holds_every_part_with_its_age(till):
    agent = till["agent"]
    # The first asking of the printers happens as the agent starts.
    assert wait_for(lambda: UNREACHABLE in health()["problems"], 60)
    body = health()
    assert body["ok"] is True and re.fullmatch(r"\d+\.\d+\.\d+", body["version"])
    assert body["uptime_s"] >= 0
    printers = {p["name"]: p for p in body["printers"]}
    assert (printers["Mutfak"]["kind"], printers["Mutfak"]["status"]) == ("network", "ready")
    assert printers["Mutfak"]["drawer"] == "closed"
    assert isinstance(printers["Mutfak"]["age_s"], int) and printers["Mutfak"]["age_s"] >= 0
    assert (printers["Kapalı"]["status"], printers["Kapalı"]["drawer"]) == ("unreachable",
                                                                          "unknown")
    assert body["held"] == {"count": 0, "oldest": None}
    assert body["journal"] == {"open_keys": 0}
    assert body["scale_watch"] is None
    assert body["bridge"]["running"] is True
    # A register never asked for, a printer that prints: no problem of theirs.
    assert body["problems"] == [UNREACHABLE], body["problems"]
    assert agent.get("/ping").status == 200


def test_a_printer_out_of_paper_and_a_held_receipt_show_until_seen_to(till):
    agent, kitchen = till["agent"], till["kitchen"]
    kitchen.set_status("paper_out")
    r = agent.post("/print", {"printer": "Mutfak", "hold_seconds": 600,
                              "lines": [{"t": "MASA 2"}]})
    assert r.status == 202, r.body
    # The refusal's own answer is the status last known: no wait for the next asking.
    body = health()
    assert PAPER_OUT in body["problems"]
    assert body["held"]["count"] == 1 and body["held"]["oldest"].endswith("Z")
    page = agent.get("/").body.decode("utf-8")
    problems = re.search(r'<ul class="problems">(.*?)</ul>', page, re.S)
    assert problems and "Mutfak yazıcısının kağıdı bitti" in problems.group(1)
    kitchen.set_status("ready")
    kitchen.wait_for(1)
    assert wait_for(lambda: PAPER_OUT not in health()["problems"] and
                    health()["held"]["count"] == 0, 30)


def test_a_register_that_cannot_be_reached_is_a_problem_until_it_answers(till):
    agent, register = till["agent"], till["register"]
    unreachable = {"conn": "ethernet", "ip": "127.0.0.1", "port": net.free_port()}
    r = agent.post("/terminal/test", unreachable, timeout=200)
    assert r.status == 200 and r.json()["status"] == "error", r.body
    body = health()
    assert REGISTER in body["problems"]
    assert body["bridge"]["connected"] is False and body["bridge"]["last_error"], body["bridge"]
    reached = {"conn": "ethernet", "ip": "127.0.0.1", "port": register.port}
    r = agent.post("/terminal/test", reached, timeout=200)
    assert r.status == 200 and r.json()["connected"] is True, r.body
    body = health()
    assert REGISTER not in body["problems"]
    assert (body["bridge"]["connected"], body["bridge"]["last_error"]) == (True, None)


def test_a_keyed_sale_under_way_is_an_open_key_until_it_ends(till):
    agent, register = till["agent"], till["register"]
    # The register answers slowly: the sale's key has no end in the journal meanwhile.
    register.set_faults(delay_ms=1500)
    sale = {"conn": "ethernet", "ip": "127.0.0.1", "port": register.port, "method": "card",
            "cashier": "1", "cashier_pwd": "1234", "amount": 15,
            "items": [{"name": "simit", "quantity": 2, "unit_price": 7.5, "vat_rate": 10}]}
    headers = {"Idempotency-Key": "sepet-" + uuid.uuid4().hex,
               "Content-Type": "application/json"}
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        running = pool.submit(agent.post, "/terminal", sale, headers=headers, timeout=200)
        assert wait_for(lambda: health()["journal"]["open_keys"] == 1, 60)
        r = running.result(timeout=200)
    assert r.status == 200 and r.json()["status"] == "paid", r.body
    # Read again by the background asking: the key has its end now.
    register.clear_faults()
    assert wait_for(lambda: health()["journal"]["open_keys"] == 0, 60)

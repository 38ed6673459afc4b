"""Keyed prints through dravok.exe under Wine to a network capture printer: the same key sent
again after a time-out or at once beside the first prints once, and a print cut short by a
killed agent after its bytes began to go out is never printed again by itself."""
import concurrent.futures
import json
import uuid

import pytest

from till.capture_printer import text_of
from till.kitchen_till import kitchen_till
from till.procs import wait_for

JOURNAL = "yazdirma-gunlugu.jsonl"
UNKNOWN = {"error": "Bu fişin yazdırılıp yazdırılmadığı bilinmiyor; kağıda bakın, gerekirse yeni "
                    "anahtarla yeniden yazdırın.", "ok": False}


def order(lines=40):
    return {"printer": "Mutfak", "codepage": 13, "cut": True,
            "lines": [{"t": f"{n:02d} Lahmacun x2  acısız, bol yeşillik"} for n in range(lines)]}


def keyed(key):
    return {"Idempotency-Key": key, "Content-Type": "application/json"}


def new_key():
    return "fis-" + uuid.uuid4().hex


def journal_steps(prefix, key):
    path = prefix.app_dir() / JOURNAL
    if not path.exists():
        return []
    steps = []
    for line in path.read_text(encoding="utf-8").splitlines():
        try:
            record = json.loads(line)
        except ValueError:
            continue
        if record.get("key") == key:
            steps.append(record["step"])
    return steps


@pytest.fixture(scope="module")
def keyed_till(shared_prefix):
    with kitchen_till(shared_prefix("keyed-prints")) as parts:
        yield parts


@pytest.fixture
def kitchen(keyed_till):
    printer = keyed_till["kitchen"]
    printer.set_status("ready")
    printer.set_pace()
    printer.clear()
    return printer


def test_a_repeat_after_a_time_out_prints_nothing_and_answers_the_first_reply(keyed_till, kitchen):
    agent, key = keyed_till["agent"], new_key()
    # A printer that takes the order in about 3 s: the first call gives up after 1 s.
    kitchen.set_pace(takes_per_second=600)
    with pytest.raises(OSError):
        agent.post("/print", order(), headers=keyed(key), timeout=1)
    again = agent.post("/print", order(), headers=keyed(key), timeout=60)
    assert (again.status, again.json()) == (200, {"ok": True, "replayed": True})
    [doc] = kitchen.wait_for(1)
    assert text_of(doc).count("Lahmacun") == 40
    # And once more, long after: the same reply, nothing printed.
    kitchen.set_pace()
    assert agent.post("/print", order(), headers=keyed(key)).json() == {"ok": True,
                                                                       "replayed": True}
    assert len(kitchen.wait_for(1)) == 1


def test_two_posts_with_one_key_at_once_print_once(keyed_till, kitchen):
    agent, key = keyed_till["agent"], new_key()
    kitchen.set_pace(takes_per_second=2000)
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        replies = list(pool.map(
            lambda _: agent.post("/print", order(), headers=keyed(key), timeout=60), range(2)))
    assert sorted((r.status, r.json().get("replayed", False)) for r in replies) == [
        (200, False), (200, True)], [r.body for r in replies]
    assert len(kitchen.wait_for(1)) == 1
    # Another body under the key is refused, and prints nothing.
    r = agent.post("/print", order(3), headers=keyed(key))
    assert r.status == 422, r.body
    assert len(kitchen.documents) == 1


def test_a_print_cut_short_by_a_killed_agent_is_never_printed_again(keyed_till, kitchen):
    agent, prefix, key = keyed_till["agent"], keyed_till["prefix"], new_key()
    # So slow that the agent is still sending when it is killed.
    kitchen.set_pace(takes_per_second=200)
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        pending = pool.submit(agent.post, "/print", order(), headers=keyed(key), timeout=120)
        assert wait_for(lambda: "sending" in journal_steps(prefix, key), 30)
        agent.proc.kill()  # ended by force, as a crash or a power cut does
        agent.proc.wait(30)
        with pytest.raises(OSError):
            pending.result(timeout=60)
    agent.proc = None
    kitchen.set_pace()
    # What reached the printer before the kill is one document, cut short.
    assert wait_for(lambda: len(kitchen.documents) == 1, 30)
    agent.start()
    r = agent.post("/print", order(), headers=keyed(key))
    assert (r.status, r.json()) == (409, UNKNOWN)
    assert agent.post("/print", order(), headers=keyed(key)).status == 409
    assert len(kitchen.documents) == 1
    # A new key prints.
    assert agent.post("/print", order(), headers=keyed(new_key())).status == 200
    assert len(kitchen.wait_for(2)) == 2

"""The bridge kept warm under Wine: started with the agent, so that the first sale waits for no
process start and pays once; started again when it was released or killed, ever later when it
ends as soon as it starts; and gone with the agent."""
import os
import re
import signal

import pytest

from till import net
from till.paths import WINDOWS_BUILD
from till.procs import prefix_pids, wait_for, wait_warm_bridge

# A bridge that ends at once and appends a line to the file beside it named after it with
# ".starts" added.
SHORT_LIVED = WINDOWS_BUILD / "tests" / "install_probes" / "short_lived.exe"
ENDED_AT_ONCE = re.compile(r"POS köprüsü başladıktan hemen sonra kapandı; (\d+) sn sonra yeniden "
                           r"başlatılacak")

SALE = {"method": "card", "amount": 15, "cashier": "1", "cashier_pwd": "1234",
        "items": [{"name": "Simit", "quantity": 1, "unit_price": 15, "vat_rate": 10}]}


def test_the_first_sale_uses_the_bridge_started_with_the_agent_and_pays_once(terminal):
    terminal.register.clear_journal()
    warm = wait_warm_bridge(terminal.prefix)
    # Waiting, it has not touched the register.
    assert terminal.register.journal() == []
    r = terminal.agent.post("/terminal", dict(terminal.settings, **SALE), timeout=120)
    assert r.status == 200 and r.json()["status"] == "paid", r.body
    assert terminal.bridges() == [warm]
    assert len(terminal.register.received("msgREQ_DoPayment")) == 1
    assert len(terminal.register.printed_receipts()) == 1


def test_a_killed_bridge_is_replaced_before_any_request_needs_it(terminal):
    warm = wait_warm_bridge(terminal.prefix)
    # The bridge has no console, so no console host that inherited its output (Wine starts one
    # for a console program) keeps that output open once the bridge is killed.
    assert prefix_pids(terminal.prefix, "conhost.exe") == []
    os.kill(warm, signal.SIGKILL)
    replaced = wait_for(lambda: terminal.bridges() not in ([], [warm]), 30)
    if not replaced:
        bridge_log = terminal.prefix.app_dir() / "kopru.log"
        # Whole, not cut short as an assertion's values are.
        pytest.fail(f"no fresh bridge: {terminal.bridges()}\n--- agent log:\n"
                    f"{terminal.agent.log_text()[-3000:]}\n--- bridge log:\n"
                    f"{bridge_log.read_text(encoding='utf-8')[-3000:] if bridge_log.exists() else ''}")
    [fresh] = terminal.bridges()
    r = terminal.agent.post("/terminal/test", terminal.settings, timeout=60)
    assert r.status == 200 and r.json()["status"] == "paid", r.body
    assert terminal.bridges() == [fresh]


def test_a_bridge_that_ends_at_once_is_started_again_ever_later_and_each_end_logged(terminal):
    if not SHORT_LIVED.exists():
        pytest.fail(f"{SHORT_LIVED} is missing: build the windows preset first")
    exe = terminal.prefix.app_dir() / "pos-kopru.exe"
    starts = exe.with_name(exe.name + ".starts")
    starts.unlink(missing_ok=True)
    # Put in place in one step: the running bridge keeps its own file. The next agent writes
    # the real one back at its start.
    swap = exe.with_name("pos-kopru.yeni")
    swap.write_bytes(SHORT_LIVED.read_bytes())
    swap.replace(exe)
    logged_before = len(terminal.agent.log_text())
    # The warm bridge ends; every one after it ends at once.
    r = terminal.agent.post("/terminal/cmd", dict(terminal.settings, cmd="release"), timeout=30)
    assert r.status == 200, r.body

    def started():
        return starts.read_text().count("start") if starts.exists() else 0

    # Read in this order, each warm start but the first comes after the end before it was
    # logged, however fast or slow the machine.
    seen = []

    def three_ends_logged():
        count = started()
        log = terminal.agent.log_text()[logged_before:]
        pauses = [int(p) for p in ENDED_AT_ONCE.findall(log)]
        seen.append((count, pauses))
        assert count <= len(pauses) + 1, f"{count} starts, ends logged: {pauses}"
        return len(pauses) >= 3

    if not wait_for(three_ends_logged, 60):
        pytest.fail(f"(starts, logged pauses): {seen[-1]}\n--- agent log:\n"
                    f"{terminal.agent.log_text()[logged_before:][-3000:]}")
    assert seen[-1][1][:3] == [2, 4, 8], seen[-1]


def test_the_agent_that_stops_leaves_no_bridge(terminal):
    wait_warm_bridge(terminal.prefix)
    r = terminal.agent.post("/quit")
    assert r.status == 200
    assert terminal.agent.proc.wait(timeout=30) == 0
    assert net.wait_port_closed(net.AGENT_PORT, 10)
    assert wait_for(lambda: terminal.bridges() == [], 30)
    terminal.agent.proc = None

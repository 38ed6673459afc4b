"""The bridge kept warm under Wine: started with the agent, so that the first sale waits for no
process start and pays once; started again when it was released or killed; and gone with the
agent."""
import os
import signal

import pytest

from till import net
from till.procs import prefix_pids, wait_for, wait_warm_bridge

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


def test_the_agent_that_stops_leaves_no_bridge(terminal):
    wait_warm_bridge(terminal.prefix)
    r = terminal.agent.post("/quit")
    assert r.status == 200
    assert terminal.agent.proc.wait(timeout=30) == 0
    assert net.wait_port_closed(net.AGENT_PORT, 10)
    assert wait_for(lambda: terminal.bridges() == [], 30)
    terminal.agent.proc = None

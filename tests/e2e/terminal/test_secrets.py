"""dravok.exe under Wine: the cashier password reaches the register and no file of the agent,
its bridge or the library, on success and on the failure paths that write log lines."""
import pytest

from till import net
from till.register import RegisterSim

PASSWORD = "Gizli-7310"
WRONG = "Yanlis-4482"


@pytest.fixture(scope="module")
def register():
    with RegisterSim(cashiers={"7": PASSWORD}) as sim:
        yield sim


def test_cashier_password_is_written_to_no_file(terminal):
    def cashier(password, settings=terminal.settings):
        return terminal.agent.post("/terminal/cmd", dict(settings, cmd="cashier", cashier="7",
                                                         cashier_pwd=password))

    r = cashier(PASSWORD)
    assert r.status == 200 and r.json()["status"] == "paid", r.body
    r = cashier(WRONG)
    assert r.status == 200 and r.json()["status"] == "error", r.body
    sent = [m["fields"]["CashierPwd"] for m in terminal.register.received("msgREQ_CashierLogin")]
    assert PASSWORD in sent and WRONG in sent, sent
    # An unreachable register: the agent logs the bridge's restart and tries once more.
    r = cashier(WRONG, dict(terminal.settings, port=net.free_port()))
    assert r.status == 200 and r.json()["status"] == "error", r.body
    assert "yazarkasa bağlantısı kurulamadı" in terminal.agent.log_text()
    terminal.agent.stop()

    app_dir = terminal.prefix.app_dir()
    files = [p for p in app_dir.rglob("*") if p.is_file()]
    names = {p.name for p in files}
    assert {"nimbrel.log", "kopru.log"} <= names, names
    assert any("verifone-log" in p.parts for p in files), "the library's own log is there too"
    for p in files:
        data = p.read_bytes()
        assert PASSWORD.encode() not in data, p
        assert WRONG.encode() not in data, p

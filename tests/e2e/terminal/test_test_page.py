"""The till test page in headless Chromium against dravok.exe under Wine and the register
simulator: from a loopback origin its calls pass the agent's origin guard (the JSON posts after a
real CORS preflight) and their replies are shown; from an origin outside the allow-list the
browser hands the page nothing. A screenshot is kept under artifacts/."""
import json
import socket

import pytest

from till.browser import element_text, open_steps, replies, run_steps
from till.devtools import CHROMIUM, Chromium
from till.paths import ARTIFACTS
from till.test_page_server import TestPageServer
from till.paths import ROOT, VERSION

pytestmark = pytest.mark.skipif(CHROMIUM is None, reason="Debian chromium is not installed")

STEPS = "ping,printers,terminal-test"


def page_url(page, register, host="127.0.0.1"):
    return f"http://{host}:{page.port}/?run={STEPS}&pos_port={register.port}"


def test_page_from_a_loopback_origin_shows_the_agents_replies(terminal):
    with TestPageServer() as page, Chromium("--hide-scrollbars") as browser:
        shown = open_steps(browser, page_url(page, terminal.register), STEPS)
        dom = shown.dom()
        got = replies(dom)
        assert [(p, s) for p, s, _ in got] == [("/ping", "200"), ("/printers", "200"),
                                               ("/terminal/test", "200")], got
        assert element_text(dom, "version") == "Talvoren Nimbrel " + VERSION
        assert '"printers"' in got[1][2]
        terminal_reply = got[2][2]
        assert '"status": "paid"' in terminal_reply and '"connected": true' in terminal_reply
        assert element_text(dom, "pos-result").startswith("[tamam] Verifone yazarkasa bağlı")
        assert len(terminal.register.received("msgREQ_GMP3Pair")) >= 1

        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        shot = ARTIFACTS / "till-test-page.png"
        if shot.exists():
            shot.unlink()
        # The page as the technician sees it once its checks have run.
        shown.screenshot(shot, 1280, 1000)
        data = shot.read_bytes()
        assert data.startswith(b"\x89PNG\r\n\x1a\n") and len(data) > 5000


def test_page_from_an_origin_outside_the_allow_list_gets_nothing(terminal):
    terminal.register.clear_journal()
    served = terminal.served()
    with TestPageServer() as page, \
            Chromium("--host-resolver-rules=MAP kasa.example 127.0.0.1") as browser:
        dom = run_steps(browser, page_url(page, terminal.register, host="kasa.example"), STEPS)
        got = replies(dom)
        assert [(p, s) for p, s, _ in got] == [("/ping", "refused"), ("/printers", "refused"),
                                               ("/terminal/test", "refused")], got
        assert element_text(dom, "version") == (
            "Nimbrel bu siteye izin vermiyor (ayarlar.json içindeki izinli siteler).")
        # The refused preflight kept the post from reaching the agent's handler at all.
        assert terminal.served() == served
        assert terminal.register.journal() == []


def test_page_with_no_agent_at_its_address_says_the_agent_is_not_running(terminal):
    # The client module tells an agent that is not there from one that refuses the site. The
    # address is a port of ours that is bound and never listens, so a connection to it is
    # refused (port 9 would be refused by Chromium itself, as an unsafe port).
    with TestPageServer() as page, Chromium() as browser, \
            socket.socket(socket.AF_INET, socket.SOCK_STREAM) as closed:
        closed.bind(("127.0.0.1", 0))
        agent = f"http://127.0.0.1:{closed.getsockname()[1]}"
        url = f"http://127.0.0.1:{page.port}/?run=ping,printers&agent={agent}"
        dom = run_steps(browser, url, "ping,printers")
        assert [(p, s) for p, s, _ in replies(dom)] == [("/ping", "failed"), ("/printers", "failed")]
        assert element_text(dom, "version") == "Nimbrel bu bilgisayarda çalışmıyor veya yanıt vermiyor."


def test_the_client_package_carries_the_agents_version():
    package = json.loads((ROOT / "client" / "package.json").read_text(encoding="utf-8"))
    assert package["version"] == VERSION
    assert package["type"] == "module"
    assert package["exports"]["."] == {"types": "./nimbrel.d.ts", "default": "./nimbrel.js"}

"""The till test page in headless Chromium against dravok.exe under Wine and the register
simulator: from a loopback origin its calls pass the agent's origin guard (the JSON posts after a
real CORS preflight) and their replies are shown; from an origin outside the allow-list the
browser hands the page nothing. A screenshot is kept under artifacts/."""
import json

import pytest

from till.browser import CHROMIUM, chromium, element_text, replies
from till.paths import ARTIFACTS
from till.test_page_server import TestPageServer
from till.paths import ROOT, VERSION

pytestmark = pytest.mark.skipif(CHROMIUM is None, reason="Debian chromium is not installed")

# Chromium stops its clock while fetches are pending, so the page's steps all finish within this.
WAIT = "--virtual-time-budget=120000"


def page_url(page, register, host="127.0.0.1"):
    return (f"http://{host}:{page.port}/?run=ping,printers,terminal-test"
            f"&pos_port={register.port}")


def test_page_from_a_loopback_origin_shows_the_agents_replies(terminal):
    with TestPageServer() as page:
        url = page_url(page, terminal.register)
        dom = chromium(WAIT, "--dump-dom", url)
        assert 'data-done="ping,printers,terminal-test"' in dom, dom[-2000:]
        got = replies(dom)
        assert [(p, s) for p, s, _ in got] == [("/ping", "200"), ("/printers", "200"),
                                               ("/terminal/test", "200")], got
        assert element_text(dom, "version") == "Talvoren Nimbrel " + VERSION
        assert '"printers"' in got[1][2]
        terminal_reply = got[2][2]
        assert '"status": "paid"' in terminal_reply and '"connected": true' in terminal_reply
        assert element_text(dom, "pos-result").startswith("[paid] Verifone yazarkasa bağlı")
        assert len(terminal.register.received("msgREQ_GMP3Pair")) >= 1

        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        shot = ARTIFACTS / "till-test-page.png"
        if shot.exists():
            shot.unlink()
        chromium(WAIT, "--window-size=1280,1000", "--hide-scrollbars", f"--screenshot={shot}",
                 url)
        data = shot.read_bytes()
        assert data.startswith(b"\x89PNG\r\n\x1a\n") and len(data) > 5000


def test_page_from_an_origin_outside_the_allow_list_gets_nothing(terminal):
    terminal.register.clear_journal()
    with TestPageServer() as page:
        url = page_url(page, terminal.register, host="kasa.example")
        # On a busy machine Chromium may dump the page before its steps end; such a run tells
        # nothing and is run again.
        for _ in range(3):
            dom = chromium(WAIT, "--host-resolver-rules=MAP kasa.example 127.0.0.1", "--dump-dom",
                           url)
            if 'data-done="ping,printers,terminal-test"' in dom:
                break
        assert 'data-done="ping,printers,terminal-test"' in dom, dom[-2000:]
        got = replies(dom)
        assert [(p, s) for p, s, _ in got] == [("/ping", "refused"), ("/printers", "refused"),
                                               ("/terminal/test", "refused")], got
        assert element_text(dom, "version") == (
            "Nimbrel bu siteye izin vermiyor (ayarlar.json içindeki izinli siteler).")
        # The refused preflight kept the post from reaching the agent's handler at all.
        assert terminal.bridges() == []
        assert terminal.register.journal() == []


def test_page_with_no_agent_at_its_address_says_the_agent_is_not_running(terminal):
    # The client module tells an agent that is not there from one that refuses the site.
    with TestPageServer() as page:
        url = f"http://127.0.0.1:{page.port}/?run=ping,printers&agent=http://127.0.0.1:9"
        # On a busy machine Chromium may dump the page before its steps end; such a run tells
        # nothing and is run again.
        for _ in range(3):
            dom = chromium(WAIT, "--dump-dom", url)
            if 'data-done="ping,printers"' in dom:
                break
        assert 'data-done="ping,printers"' in dom, dom[-2000:]
        assert [(p, s) for p, s, _ in replies(dom)] == [("/ping", "failed"), ("/printers", "failed")]
        assert element_text(dom, "version") == "Nimbrel bu bilgisayarda çalışmıyor veya yanıt vermiyor."


def test_the_client_package_carries_the_agents_version():
    package = json.loads((ROOT / "client" / "package.json").read_text(encoding="utf-8"))
    assert package["version"] == VERSION
    assert package["type"] == "module"
    assert package["exports"]["."] == {"types": "./nimbrel.d.ts", "default": "./nimbrel.js"}

"""The till test page as a technician opens it, in headless Chromium on the web application's
public origin: its version, printers and scale ports filled at load, the Turkish code page set,
the scale port chosen last remembered, and a question before a Z report that nothing passes
unanswered. Screenshots of the page after load and of the question are kept under artifacts/."""
from till.browser import element_text, replies
from till.devtools import Chromium
from till.paths import ARTIFACTS, VERSION
from till.com_port import SERIAL_MAP
from till.scale import SCALE_COM

LOADED = "ping,printers,ports"
Z_BUTTON = "document.querySelector('#commands button[data-cmd=zreport]')"


def screenshot(page, name):
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    shot = ARTIFACTS / name
    if shot.exists():
        shot.unlink()
    page.screenshot(shot, 1280, 1000)
    data = shot.read_bytes()
    assert data.startswith(b"\x89PNG\r\n\x1a\n") and len(data) > 5000


def test_the_page_fills_its_defaults_and_asks_before_a_z_report(site, agent, till_prefix,
                                                                 scale_sim, register):
    # A port listed before the scale's, so that remembering is not just taking the first.
    till_prefix.reg_add(SERIAL_MAP, r"\Device\DravokOther0", "COM3")
    url = site.url(site.hosts[0], f"pos_port={register.port}")
    with Chromium(*site.flags(), "--hide-scrollbars") as browser:
        browser.set_permission(f"https://{site.hosts[0]}", "granted")
        page = browser.open(url)
        assert page.wait_for(f"document.body?.dataset.done === '{LOADED}'", 60), page.report()
        dom = page.dom()
        assert [(p, s) for p, s, _ in replies(dom)] == [("/ping", "200"), ("/printers", "200"),
                                                        ("/scale/ports", "200")], replies(dom)
        assert element_text(dom, "version") == "Talvoren Nimbrel " + VERSION
        assert page.evaluate("document.getElementById('printer').value") == "Kasa"
        assert page.evaluate("document.getElementById('codepage').value") == "13"
        ports = page.evaluate("[...document.getElementById('scale-port').options]"
                              ".map(o => o.value)")
        assert SCALE_COM in ports and ports[0] != SCALE_COM, ports
        screenshot(page, "test-page-after-load.png")

        # The scale's port chosen, then the page opened again: it is still the one.
        page.evaluate(f"(s => {{ s.value = '{SCALE_COM}'; s.dispatchEvent(new Event('change')); }})"
                      "(document.getElementById('scale-port'))")
        page = browser.open(url)
        assert page.wait_for(f"document.body?.dataset.done === '{LOADED}'", 60), page.report()
        assert page.evaluate("document.getElementById('scale-port').value") == SCALE_COM

        # The Z report asks first; "Vazgeç" sends nothing.
        register.clear_journal()
        page.evaluate(f"{Z_BUTTON}.click()")
        assert page.wait_for("document.getElementById('confirm').open", 10)
        assert "Z raporu alınacak" in element_text(page.dom(), "confirm-text")
        assert "Emin misiniz?" in page.evaluate("document.getElementById('confirm').innerText")
        screenshot(page, "test-page-z-report-question.png")
        page.evaluate("document.getElementById('confirm-no').click()")
        assert page.wait_for("document.getElementById('pos-result').textContent === 'Vazgeçildi'",
                             10)
        assert [p for p, _, _ in replies(page.dom())].count("/terminal/cmd") == 0
        assert register.received("msgREQ_PrintReport") == []

        # "Evet" sends it.
        page.evaluate(f"{Z_BUTTON}.click()")
        assert page.wait_for("document.getElementById('confirm').open", 10)
        page.evaluate("document.getElementById('confirm-yes').click()")
        assert page.wait_for("[...document.querySelectorAll('#log li')]"
                             ".some(li => li.dataset.path === '/terminal/cmd' && "
                             "li.dataset.status !== 'pending')", 120), page.report()
    # (A register outside admin mode refuses the first request; the bridge switches and asks
    # again.)
    assert register.received("msgREQ_PrintReport") != []

"""The technician's test page that dravok.exe serves itself ("/deneme"), in headless Chromium
against the agent under Wine and the simulated till: each device's button gives its result in
Turkish and reaches the device, through the client module the agent serves beside it. A
screenshot is kept under artifacts/."""
import json

import pytest

from till import net
from till.devtools import CHROMIUM, Chromium
from till.paths import ARTIFACTS, ROOT, VERSION
from till.scale import SCALE_COM

pytestmark = pytest.mark.skipif(CHROMIUM is None, reason="Debian chromium is not installed")

PAGE = f"http://{net.AGENT_HOST}:{net.AGENT_PORT}/deneme"
PULSE = bytes.fromhex("1B700019FA")
QR_COMMAND = bytes.fromhex("1D286B")  # GS ( k


def text_of(page, element_id):
    return page.evaluate(f"document.getElementById({json.dumps(element_id)}).textContent")


def press(page, button, result, timeout=60):
    """Clicks a button of the page and waits until its result is in; answers the result's text."""
    page.evaluate(f"document.getElementById({json.dumps(result)}).dataset.state = ''")
    page.evaluate(f"document.getElementById({json.dumps(button)}).click()")
    done = (f"['ok', 'bad'].includes(document.getElementById({json.dumps(result)}).dataset.state)")
    assert page.wait_for(done, timeout), (button, text_of(page, result), page.report())
    return text_of(page, result)


def test_each_devices_button_gives_its_result_in_turkish(agent, idle_printer, scale_sim,
                                                          register):
    scale_sim.show(1.3)
    url = (f"{PAGE}?printer=Kasa&scale_port={SCALE_COM}&ip=127.0.0.1&pos_port={register.port}"
           "&watch_seconds=20")
    with Chromium("--hide-scrollbars") as browser:
        page = browser.open(url)
        assert page.wait_for("document.body?.dataset.ready === 'true'", 60), page.report()
        assert text_of(page, "agent") == f"Talvoren Nimbrel {VERSION} çalışıyor"

        # The test receipt: Turkish letters in PC857, a QR code the printer makes, the drawer.
        assert press(page, "print", "printer-result") == (
            "Deneme fişi yazdırıldı ve çekmece komutu gönderildi.")
        idle_printer.settle()
        [receipt] = idle_printer.printers["Kasa"].documents
        assert receipt.startswith(b"\x1b@" + PULSE + b"\x1bt\x0d"), receipt[:16]
        assert "Türkçe harfler: ğüşıöç ĞÜŞİÖÇ".encode("cp857") in receipt
        assert QR_COMMAND in receipt and receipt.endswith(b"\x1dVB\x00")

        # Without a code page the letters go out as look-alikes, and the page says how many.
        page.evaluate("document.getElementById('codepage').value = '0'")
        page.evaluate("document.getElementById('with-drawer').checked = false")
        assert press(page, "print", "printer-result") == (
            "Deneme fişi yazdırıldı; 22 karakter bu kod sayfasında yok, benzeriyle basıldı.")

        assert press(page, "drawer", "printer-result") == "Çekmece komutu gönderildi."
        idle_printer.settle()
        assert idle_printer.printers["Kasa"].documents[2] == PULSE

        # The scale on the chosen port, once and then live.
        assert press(page, "read-scale", "scale-result") == "1,3 kg (sabit)"
        page.evaluate("document.getElementById('watch-scale').click()")
        assert page.wait_for("document.getElementById('live-result').dataset.weight === '1.3'",
                             30), (text_of(page, "live-result"), page.report())
        scale_sim.show(2.25, stable=False)
        assert page.wait_for("document.getElementById('live-result').dataset.weight === '2.25'",
                             30), (text_of(page, "live-result"), page.report())
        assert text_of(page, "live-result") == "Canlı: 2,25 kg (oynuyor)"
        assert press(page, "watch-scale", "live-result").startswith("Durduruldu (")

        # The register link, tested without a sale.
        assert press(page, "pos-test", "pos-result", timeout=120).startswith(
            "Bağlantı tamam: Verifone yazarkasa bağlı")
        assert register.received("msgREQ_DoPayment") == []

        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        shot = ARTIFACTS / "agent-test-page.png"
        if shot.exists():
            shot.unlink()
        page.screenshot(shot, 900, 1150)
    data = shot.read_bytes()
    assert data.startswith(b"\x89PNG\r\n\x1a\n") and len(data) > 5000


def test_the_page_and_its_module_are_the_repositorys_and_only_for_this_computer(agent, site):
    page = net.request("GET", "/deneme")
    assert page.status == 200 and page.header("Content-Type") == "text/html; charset=utf-8"
    assert page.body == (ROOT / "agent" / "core" / "test_page" / "deneme.html").read_bytes()
    module = net.request("GET", "/deneme/nimbrel.js")
    assert module.body == (ROOT / "client" / "nimbrel.js").read_bytes()
    assert page.header("Content-Security-Policy") == "frame-ancestors 'none'"
    # A site the settings allow may call the agent, but not have its test page.
    allowed = f"https://{site.hosts[0]}"
    assert net.request("GET", "/ping", headers={"Origin": allowed}).status == 200
    for path in ("/deneme", "/deneme/nimbrel.js"):
        r = net.request("GET", path, headers={"Origin": allowed})
        assert (r.status, r.json()) == (403, {"error": "Bu sayfa yalnızca bu bilgisayardan açılır",
                                              "ok": False})
    # The status page links it.
    assert '<a href="/deneme">Cihaz deneme sayfası</a>' in net.request("GET", "/").body.decode()

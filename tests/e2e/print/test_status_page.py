"""The status page of dravok.exe under Wine, opened in headless Chromium: the printer list that
Wine's spooler gets from our cupsd, and a screenshot kept under artifacts/."""
import html
import re

import pytest

from till import net
from till.devtools import CHROMIUM, Chromium
from till.paths import ARTIFACTS
from till.paths import VERSION

URL = f"http://{net.AGENT_HOST}:{net.AGENT_PORT}/"


@pytest.mark.skipif(CHROMIUM is None, reason="Debian chromium is not installed")
def test_status_page_in_chromium_shows_the_printers(till):
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    shot = ARTIFACTS / "status-page.png"
    if shot.exists():
        shot.unlink()
    with Chromium("--hide-scrollbars") as browser:
        page = browser.open(URL)
        dom = page.wait_loaded()
        page.screenshot(shot, 900, 800)
    data = shot.read_bytes()
    assert data.startswith(b"\x89PNG\r\n\x1a\n") and len(data) > 5000

    text = html.unescape(re.sub(r"<[^>]+>", "", dom))
    assert "Talvoren Nimbrel" in text and VERSION in text
    assert "Çalışıyor (127.0.0.1:17788)" in text
    items = [html.unescape(i) for i in re.findall(r"<li>(.*?)</li>", dom)]
    assert sorted(items) == ["Kasa (varsayılan): hazır", "Mutfak: hazır"]
    assert "İzin verilen siteler: https://" in text
    assert "talvoren-nimbrel.exe --kaldir" in text

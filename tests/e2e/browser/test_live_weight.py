"""The till test page's live weight in headless Chromium, in real time: the page on the web
application's public origin watches the simulated scale through the client module while the
test changes the weight, and it shows each weight until the steady one."""
import json

from till.browser import element_text, replies
from till.devtools import Chromium
from till.scale import SCALE_COM

SECONDS = 20
SHOWS = [(0.4, False), (0.9, False), (1.25, True)]


def shown(value, stable):
    # Evaluated from the navigation on: before the page has made the element, not yet.
    return (f"(e => e !== null && e.dataset.weight === {json.dumps(str(value))} && "
            f"e.dataset.stable === {json.dumps(str(stable).lower())})"
            f"(document.getElementById('live-weight'))")


def test_the_live_weight_follows_the_scale_until_it_settles(site, agent, scale_sim):
    scale_sim.show(0.0)
    url = site.url(site.hosts[0], f"run=watch&scale_port={SCALE_COM}&watch_seconds={SECONDS}")
    with Chromium(*site.flags()) as browser:
        browser.set_permission(f"https://{site.hosts[0]}", "granted")
        page = browser.open(url)
        assert page.wait_for(shown(0, True), 30), page.report()
        for value, stable in SHOWS:
            scale_sim.show(value, stable=stable)
            assert page.wait_for(shown(value, stable), 10), (value, element_text(
                page.dom(), "live-weight"), page.report())
        assert element_text(page.dom(), "live-weight") == "1,25 kg (sabit)"
        # The watch ends on its own time, and the page says how many readings it showed.
        assert page.wait_for("document.body?.dataset.done === 'watch'", SECONDS + 15)
        dom = page.dom()
    seen = replies(dom)
    assert [(path, status) for path, status, _ in seen] == [("/scale/watch", "200")], seen
    assert "okuma" in seen[0][2], seen

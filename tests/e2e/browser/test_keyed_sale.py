"""A card sale from the till test page on the web application's public origin, in headless
Chromium: the Idempotency-Key header passes the agent's preflight, and the page's "send again
with the same key" button gets the first sale's reply back instead of a second payment."""
from till.browser import element_text, replies, run_steps
from till.devtools import Chromium

STEPS = "sale-card,sale-again"


def test_the_replay_button_shows_the_first_reply_and_the_card_is_charged_once(
        site, agent, register):
    register.clear_faults()
    register.clear_journal()
    url = site.url(site.hosts[0], f"run={STEPS}&pos_port={register.port}")
    with Chromium(*site.flags()) as browser:
        browser.set_permission(f"https://{site.hosts[0]}", "granted")
        dom = run_steps(browser, url, STEPS)
    seen = replies(dom)
    assert [(path, status) for path, status, _ in seen] == [("/terminal", "200")] * 2, seen
    first, again = seen[0][2], seen[1][2]
    assert '"status": "paid"' in first and '"replayed"' not in first, first
    assert '"replayed": true' in again, again
    assert element_text(dom, "pos-result").startswith("[ödendi] (önceki yanıt) "), dom[-2000:]
    assert len(register.received("msgREQ_DoPayment")) == 1
    assert len(register.printed_receipts()) == 1

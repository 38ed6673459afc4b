"""A card sale from the till test page on the web application's public origin, in headless
Chromium: the Idempotency-Key header passes the agent's preflight, and the page's "send again
with the same key" button gets the first sale's reply back instead of a second payment."""
import shutil

from till.browser import chromium, element_text, replies

WAIT = "--virtual-time-budget=120000"
STEPS = "sale-card,sale-again"


def test_the_replay_button_shows_the_first_reply_and_the_card_is_charged_once(
        site, agent, app_profile, register, tmp_path):
    register.clear_faults()
    register.clear_journal()
    url = site.url(site.hosts[0], f"run={STEPS}&pos_port={register.port}")
    # A run whose virtual clock ran out before the steps ended tells nothing; it is run again
    # from a fresh copy of the profile, as long as no sale reached the register.
    for attempt in range(3):
        profile = tmp_path / f"profile-{attempt}"
        shutil.copytree(app_profile, profile)
        dom = chromium(WAIT, *site.flags(), "--dump-dom", url, profile=profile)
        if f'data-done="{STEPS}"' in dom or register.received("msgREQ_DoPayment"):
            break
    assert f'data-done="{STEPS}"' in dom, dom[-2000:]
    seen = replies(dom)
    assert [(path, status) for path, status, _ in seen] == [("/terminal", "200")] * 2, seen
    first, again = seen[0][2], seen[1][2]
    assert '"status": "paid"' in first and '"replayed"' not in first, first
    assert '"replayed": true' in again, again
    assert element_text(dom, "pos-result").startswith("[paid] (önceki yanıt) "), dom[-2000:]
    assert len(register.received("msgREQ_DoPayment")) == 1
    assert len(register.printed_receipts()) == 1

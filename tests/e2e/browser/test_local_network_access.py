"""The till test page on the web application's public HTTPS origin, in headless Chromium, against
dravok.exe under Wine: Chromium lets such a page reach the agent on this computer only with the
browser's Local Network Access permission. The app window's profile, as the agent prepares it,
carries that permission for the allowed origins; a fresh profile does not; and an origin outside
the allow-list gets nothing either way. A screenshot of the page in the prepared profile is kept
under artifacts/."""
import json
import re
import shutil

import pytest

from till.browser import chromium, element_text, replies
from till.paths import ARTIFACTS
from till.paths import VERSION

# Chromium stops its clock while fetches are pending, so the page's steps all finish within this.
WAIT = "--virtual-time-budget=120000"
STEPS = "ping,printers,print"
ALLOWED, OTHER = 0, 1  # the site's hosts


def profile_copy(app_profile, tmp_path, also_granted=()):
    """A copy of the prepared profile for one browser run; `also_granted` adds origins as if the
    user had clicked “İzin ver” for them."""
    copy = tmp_path / "Uygulama"
    shutil.copytree(app_profile, copy)
    if also_granted:
        prefs_file = copy / "Default" / "Preferences"
        prefs = json.loads(prefs_file.read_text(encoding="utf-8"))
        grants = prefs["profile"]["content_settings"]["exceptions"]["loopback_network"]
        for origin in also_granted:
            grants[f"{origin}:443,*"] = {"setting": 1}
        prefs_file.write_text(json.dumps(prefs), encoding="utf-8")
    return copy


def open_page(site, host, profile=None, steps=STEPS, attempts=5):
    """The page on the site's allowed host (0) or the other one (1), after its steps ran.

    A fetch that waits for the browser's network-permission decision seems not to hold the
    virtual clock: on a busy machine the budget can run out before the page's steps end, and the
    page is dumped unfinished. Such a run tells nothing either way, so it is run again (each run
    starts from a copy of the profile as it was)."""
    url = site.url(site.hosts[host], f"run={steps}&printer=Kasa")
    for attempt in range(attempts):
        run_profile = None
        if profile is not None:
            run_profile = profile.with_name(f"{profile.name}-{attempt}")
            shutil.copytree(profile, run_profile)
        dom = chromium(WAIT, *site.flags(), "--dump-dom", url, profile=run_profile)
        if f'data-done="{steps}"' in dom:
            return dom
    done = re.findall(r'data-done="([^"]*)"', dom)
    raise AssertionError(f"the page's steps did not finish in {attempts} runs; the last run had "
                         f"the replies {replies(dom)}, the permission "
                         f"{element_text(dom, 'permission')!r} and data-done {done}")


def statuses(dom):
    return [(path, status) for path, status, _ in replies(dom)]


def test_the_app_windows_profile_reaches_the_agent_and_prints(site, agent, idle_printer,
                                                                app_profile, tmp_path):
    dom = open_page(site, ALLOWED, profile_copy(app_profile, tmp_path / "run"))
    assert statuses(dom) == [("/ping", "200"), ("/printers", "200"), ("/print", "200"),
                             ("/print/preview", "200")], replies(dom)
    assert element_text(dom, "permission") == "izin verildi"
    # Beside the test print, its picture: 48 characters of 12 dots.
    assert '<figure id="preview-box">' in dom
    assert re.search(r'<img id="preview" [^>]*data-width="576"', dom), dom
    assert element_text(dom, "version") == "Talvoren Nimbrel " + VERSION
    assert element_text(dom, "printer-result") == "Test fişi gönderildi"
    assert '<div id="permission-help" hidden="">' in dom
    docs = idle_printer.printers["Kasa"].wait_for(1)
    assert len(docs) == 1 and b"TOPLAM" in docs[0]

    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    shot = ARTIFACTS / "app-window-test-page.png"
    if shot.exists():
        shot.unlink()
    url = site.url(site.hosts[ALLOWED], "run=ping,printers")
    chromium(WAIT, *site.flags(), "--window-size=1280,1000", "--hide-scrollbars",
             f"--screenshot={shot}", url, profile=profile_copy(app_profile, tmp_path / "shot"))
    data = shot.read_bytes()
    assert data.startswith(b"\x89PNG\r\n\x1a\n") and len(data) > 5000


def test_a_fresh_profile_is_refused_and_the_page_says_the_browser_blocked_it(site, agent,
                                                                              idle_printer):
    dom = open_page(site, ALLOWED)
    assert statuses(dom) == [("/ping", "blocked"), ("/printers", "blocked"),
                             ("/print", "blocked")], replies(dom)
    assert element_text(dom, "permission") == "engellendi"
    assert element_text(dom, "version") == (
        "Tarayıcı bu sitenin bilgisayardaki Nimbrel'e erişimini engelliyor; site ayarlarından "
        "yerel ağ / cihazdaki uygulamalar iznini açın.")
    assert '<div id="permission-help">' in dom
    idle_printer.settle()
    assert idle_printer.printers["Kasa"].documents == []


@pytest.mark.parametrize("granted_by_user,status,permission", [
    (False, "blocked", "engellendi"),
    # The browser lets the calls out; the agent's origin guard refuses them, which the page
    # tells from an agent that is not there.
    (True, "refused", "izin verildi"),
], ids=["as-prepared", "site-allowed-by-the-user"])
def test_an_origin_outside_the_allow_list_gets_nothing(site, agent, idle_printer, app_profile,
                                                      tmp_path, granted_by_user, status,
                                                      permission):
    granted = [f"https://{site.hosts[OTHER]}"] if granted_by_user else []
    dom = open_page(site, OTHER, profile_copy(app_profile, tmp_path, granted))
    assert statuses(dom) == [("/ping", status), ("/printers", status), ("/print", status)], \
        replies(dom)
    assert element_text(dom, "permission") == permission
    idle_printer.settle()
    assert idle_printer.printers["Kasa"].documents == []

"""The till test page on the web application's public HTTPS origin, in headless Chromium, against
dravok.exe under Wine: Chromium lets such a page reach the agent on this computer only with the
browser's Local Network Access permission. The app window's profile, as the agent prepares it,
carries that permission for the allowed origins and for no other; a site the user blocked, or
one not yet decided, is refused by the browser; and an origin outside the allow-list gets
nothing either way. A screenshot of the page in the prepared profile is kept under artifacts/."""
import re
import shutil

import pytest

from till.browser import element_text, open_steps, replies, run_steps
from till.devtools import Chromium
from till.paths import ARTIFACTS
from till.paths import VERSION
from till.test_page_server import TestPageServer

STEPS = "ping,printers,print"
ALLOWED, OTHER = 0, 1  # the site's hosts


def profile_copy(app_profile, tmp_path):
    """A copy of the prepared profile for one browser run."""
    copy = tmp_path / "Uygulama"
    shutil.copytree(app_profile, copy)
    return copy


def page_url(site, host, steps=STEPS):
    return site.url(site.hosts[host], f"run={steps}&printer=Kasa")


def origin(site, host):
    return f"https://{site.hosts[host]}"


def decision(browser, site, host):
    """The permission the page reads for the site's host before it makes any call (its data-state:
    "granted", "prompt" or "denied")."""
    dom = run_steps(browser, page_url(site, host, "none"), "none")
    return re.search(r'id="permission"[^>]*data-state="([^"]*)"', dom).group(1)


def statuses(dom):
    return [(path, status) for path, status, _ in replies(dom)]


def test_the_app_windows_profile_reaches_the_agent_and_prints(site, agent, idle_printer,
                                                                app_profile, tmp_path):
    with Chromium(*site.flags(), "--hide-scrollbars",
                  profile=profile_copy(app_profile, tmp_path)) as browser:
        dom = run_steps(browser, page_url(site, ALLOWED), STEPS)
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
        open_steps(browser, page_url(site, ALLOWED, "ping,printers"), "ping,printers") \
            .screenshot(shot, 1280, 1000)
    data = shot.read_bytes()
    assert data.startswith(b"\x89PNG\r\n\x1a\n") and len(data) > 5000


def test_the_test_pages_receipt_with_a_logo_and_codes_reaches_the_printer(site, agent, idle_printer,
                                                                         app_profile, tmp_path):
    steps = "ping,print-codes"
    with Chromium(*site.flags(), profile=profile_copy(app_profile, tmp_path)) as browser:
        dom = run_steps(browser, page_url(site, ALLOWED, steps), steps)
    assert statuses(dom) == [("/ping", "200"), ("/print", "200"), ("/print/preview", "200")], \
        replies(dom)
    assert element_text(dom, "printer-result") == "Test fişi gönderildi"
    assert re.search(r'<img id="preview" [^>]*data-width="576"', dom), dom
    [doc] = idle_printer.printers["Kasa"].wait_for(1)
    # The canvas's logo as a raster image of 240 × 80 dots, the QR code and both barcodes as the
    # printer's own commands.
    assert bytes.fromhex("1D7630001E005000") in doc
    url = "https://örnek.com.tr/e-arsiv?no=TEST-2027-000001".encode()
    assert b"\x31\x50\x30" + url in doc and bytes.fromhex("1D286B0300315130") in doc
    assert bytes.fromhex("1D6B430D") + b"8690000000012" in doc
    assert bytes.fromhex("1D6B4910") + b"{BCEK-{{TEST}-42" in doc


@pytest.mark.parametrize("setting,permission,help_shown", [
    # The user chose "Engelle" when the browser asked.
    ("denied", "engellendi", True),
    # Nothing decided yet: the browser asks at the first call, and the page is refused until the
    # user allows it.
    ("prompt", "ilk istekte sorulacak", False),
], ids=["blocked-by-the-user", "not-yet-decided"])
def test_a_site_without_the_permission_is_refused_and_the_page_says_the_browser_blocked_it(
        site, agent, idle_printer, setting, permission, help_shown):
    with Chromium(*site.flags()) as browser:
        browser.set_permission(origin(site, ALLOWED), setting)
        dom = run_steps(browser, page_url(site, ALLOWED), STEPS)
    assert statuses(dom) == [("/ping", "blocked"), ("/printers", "blocked"),
                             ("/print", "blocked")], replies(dom)
    assert element_text(dom, "permission") == permission
    assert element_text(dom, "version") == (
        "Tarayıcı bu sitenin bilgisayardaki Nimbrel'e erişimini engelliyor; site ayarlarından "
        "yerel ağ / cihazdaki uygulamalar iznini açın.")
    assert ('<div id="permission-help">' in dom) == help_shown, dom
    idle_printer.settle()
    assert idle_printer.printers["Kasa"].documents == []


@pytest.mark.parametrize("granted_by_user,status,permission", [
    # The prepared profile leaves the site undecided; held there, the browser refuses its calls.
    (False, "blocked", "ilk istekte sorulacak"),
    # The browser lets the calls out; the agent's origin guard refuses them, which the page
    # tells from an agent that is not there.
    (True, "refused", "izin verildi"),
], ids=["as-prepared", "site-allowed-by-the-user"])
def test_an_origin_outside_the_allow_list_gets_nothing(site, agent, idle_printer, app_profile,
                                                      tmp_path, granted_by_user, status,
                                                      permission):
    with Chromium(*site.flags(), profile=profile_copy(app_profile, tmp_path)) as browser:
        # The app window's profile grants the allowed origin and leaves this one to the user.
        assert decision(browser, site, ALLOWED) == "granted"
        assert decision(browser, site, OTHER) == "prompt"
        # What the user's answer to the browser's question would be; the headless browser's own
        # handling of a question nobody can answer decides nothing here.
        browser.set_permission(origin(site, OTHER), "granted" if granted_by_user else "prompt")
        dom = run_steps(browser, page_url(site, OTHER), STEPS)
    assert statuses(dom) == [("/ping", status), ("/printers", status), ("/print", status)], \
        replies(dom)
    assert element_text(dom, "permission") == permission
    idle_printer.settle()
    assert idle_printer.printers["Kasa"].documents == []


def test_a_loopback_page_outside_the_allow_list_is_told_the_agent_refuses_it(agent, idle_printer):
    # A page of this computer needs no permission: its failed calls are the agent's refusal,
    # not the browser's, whatever loopback address it has.
    with TestPageServer(host="127.0.0.2") as server, Chromium() as browser:
        dom = run_steps(browser, f"{server.url}?run={STEPS}&printer=Kasa", STEPS)
    assert statuses(dom) == [("/ping", "refused"), ("/printers", "refused"),
                             ("/print", "refused")], replies(dom)
    idle_printer.settle()
    assert idle_printer.printers["Kasa"].documents == []

"""The receipt preview of dravok.exe under Wine: "/print/preview" draws the very bytes that
"/print" sends, as the capture printer received them."""
import base64
import re

import pytest

from till import preview

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

JOBS = {
    "pc857-32-bold-double-cut": {
        "width": 32, "codepage": 13, "cut": True, "drawer": False, "lines": [
            {"t": "ŞİŞLİ KURUYEMİŞ", "a": "c", "b": True, "h": True},
            {"t": "Fıstık 250 g          87,50 ₺"},
            {"t": "Çekirdek, ağır kavrulmuş, tuzsuz, iki paket", "a": "l"},
            {"t": "TOPLAM 175,00 ₺", "a": "r", "b": True}]},
    "1254-48-drawer": {
        "width": 48, "codepage": 48, "cut": False, "drawer": True, "lines": [
            {"t": "Öğle menüsü: çiğ köfte, ayran", "a": "c"}, {"t": ""},
            {"t": "Ödeme: nakit", "a": "r"}]},
    "no-code-page-42": {
        "width": 42, "codepage": 0, "cut": True, "lines": [{"t": "Işık Ğ Ü Ş İ Ö Ç ☕"}]},
}


@pytest.mark.parametrize("name", list(JOBS))
def test_preview_is_the_picture_of_the_bytes_the_printer_received(fresh, name):
    job = JOBS[name]
    shown = fresh.agent.post("/print/preview", job)
    assert shown.status == 200, shown.body
    assert shown.header("Content-Type") == "image/png"
    assert shown.body.startswith(PNG_SIGNATURE)
    assert fresh.docs("Kasa") == [], "a preview prints nothing"

    printed = fresh.agent.post("/print", dict(job, printer="Kasa", copies=1))
    assert printed.status == 200, printed.body
    fresh.settle()
    [received] = fresh.docs("Kasa")
    assert shown.body == preview.draw(received, job["width"])


def test_preview_refuses_what_print_refuses_and_needs_no_printer(fresh):
    assert fresh.agent.post("/print/preview", {"lines": [{"t": "A"}]}).status == 200
    for body in ('{"lines":', '{"width":"48"}'):
        r = fresh.agent.post("/print/preview", body)
        assert (r.status, r.json()) == (400, {"ok": False, "error": "Geçersiz istek"})
    r = fresh.agent.get("/print/preview")
    assert (r.status, r.json()) == (405, {"ok": False, "error": "POST gerekli"})


def test_status_page_shows_the_last_receipt_printed(fresh):
    job = JOBS["pc857-32-bold-double-cut"]
    assert fresh.agent.post("/print", dict(job, printer="Kasa")).status == 200
    fresh.settle()
    [received] = fresh.docs("Kasa")
    page = fresh.agent.get("/").body.decode()
    match = re.search(r'<img class="receipt" alt="Son yazdırılan fiş" src="data:image/png;base64,'
                      r'([A-Za-z0-9+/=]+)">', page)
    assert match, page
    assert base64.b64decode(match.group(1)) == preview.draw(received, job["width"])

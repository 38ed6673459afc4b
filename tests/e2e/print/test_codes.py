"""Receipts with a logo, QR codes and barcodes through dravok.exe under Wine: the printer's own
commands reach the capture printer with their data, the preview is the picture of those very
bytes, and an independent decoder (zbarimg) reads the preview's codes back as the job gave them,
also when the agent draws the codes itself ("codes_as_image")."""
import base64
import subprocess

import pytest

from till import pictures, preview
from till.capture_printer import render

LOGO_WIDTH, LOGO_HEIGHT = 240, 80
LOGO = base64.b64encode(pictures.checkerboard(LOGO_WIDTH, LOGO_HEIGHT)).decode()
ADDRESS = "Şişli Kuruyemiş, Halaskârgazi Cad. No:12, 34371 Şişli/İstanbul — çğıöşü ÇĞİÖŞÜ"
URL = "https://örnek.com.tr/e-arşiv?fatura=ĞÜŞ-2027-000042"


def zbar(png, tmp_path, *options):
    """What zbarimg reads in the picture: one line "TYPE:data" per symbol, as bytes."""
    path = tmp_path / "fis.png"
    path.write_bytes(png)
    r = subprocess.run(["zbarimg", "-q", *options, str(path)], capture_output=True, timeout=60)
    assert r.returncode in (0, 4), r.stderr
    return r.stdout


def test_logo_qr_and_two_barcodes_reach_the_printer_and_the_preview_draws_those_bytes(fresh):
    job = {"printer": "Kasa", "width": 48, "codepage": 13, "cut": True, "lines": [
        {"image": "data:image/png;base64," + LOGO, "a": "c"},
        {"t": "ŞİŞLİ KURUYEMİŞ", "a": "c", "b": True, "u": True},
        {"t": "e-Arşiv faturanız", "qr": URL, "a": "c"},
        {"barcode": "869000000001", "barcode_type": "ean13", "a": "c"},
        {"t": "Hediye çeki", "barcode": "CEK-{2027}-42", "barcode_type": "code128", "a": "r"},
        {"t": "İADE YOK", "i": True}]}
    r = fresh.agent.post("/print", job)
    assert (r.status, r.json()) == (200, {"ok": True})
    fresh.settle()
    [received] = fresh.docs("Kasa")

    # The logo: GS v 0, 30 bytes across and 80 rows in one band, its dots exactly.
    header = bytes.fromhex("1D763000") + (LOGO_WIDTH // 8).to_bytes(2, "little") + \
        LOGO_HEIGHT.to_bytes(2, "little")
    at = received.index(header) + len(header)
    dots = pictures.checkerboard_dots(LOGO_WIDTH, LOGO_HEIGHT)
    expected = bytes(sum(0x80 >> bit for bit in range(8) if row[x + bit])
                     for row in dots for x in range(0, LOGO_WIDTH, 8))
    assert received[at:at + len(expected)] == expected

    url = URL.encode()
    assert bytes.fromhex("1D286B") + (len(url) + 3).to_bytes(2, "little") + b"\x31\x50\x30" + \
        url in received
    assert bytes.fromhex("1D286B0300315130") in received
    assert bytes.fromhex("1D6B430D") + b"8690000000012" in received
    assert bytes.fromhex("1D6B4910") + b"{BCEK-{{2027}-42" in received
    shown = render(received)
    for part in ("[resim 240×80]", "[QR %s]e-Arşiv faturanız\n" % URL, "[EAN-13 8690000000012]",
                 "[Code 128 CEK-{2027}-42]Hediye çeki\n", "[GS B 1 reverse on]İADE YOK\n"):
        assert part in shown, shown

    drawn = fresh.agent.post("/print/preview", job)
    assert drawn.status == 200, drawn.body
    assert drawn.body == preview.draw(received, 48)


CODES = [
    ({"qr": ADDRESS}, ("-Sbinary",), ADDRESS.encode()),
    ({"qr": URL}, ("-Sbinary",), URL.encode()),
    ({"barcode": "400638133393", "barcode_type": "ean13"}, (), b"EAN-13:4006381333931"),
    ({"barcode": "96385074", "barcode_type": "ean8"}, (), b"EAN-8:96385074"),
    ({"barcode": "03600029145", "barcode_type": "upca"}, ("-Supca.enable",), b"UPC-A:036000291452"),
    ({"barcode": "CEK-42 $/+%.", "barcode_type": "code39"}, (), b"CODE-39:CEK-42 $/+%."),
    ({"barcode": "Gift {42} ~!", "barcode_type": "code128"}, (), b"CODE-128:Gift {42} ~!"),
    ({"barcode": "00123456789012", "barcode_type": "itf"}, (), b"I2/5:00123456789012"),
]


@pytest.mark.parametrize("as_image", [False, True], ids=["printer-codes", "codes-as-image"])
@pytest.mark.parametrize("line,options,expected", CODES,
                         ids=["qr-address", "qr-url", "ean13", "ean8", "upca", "code39", "code128",
                              "itf"])
def test_the_previews_codes_decode_to_what_the_job_asked(fresh, tmp_path, line, options,
                                                         expected, as_image):
    job = {"width": 48, "codes_as_image": as_image,
           "lines": [{"t": "Üstte"}, dict(line, a="c"), {"t": "Altta"}]}
    r = fresh.agent.post("/print/preview", job)
    assert r.status == 200, r.body
    read = zbar(r.body, tmp_path, *options).rstrip(b"\n")
    if "-Sbinary" in options:
        assert read == expected  # the QR code's bytes: the job's UTF-8 text, exactly
    else:
        assert read.splitlines() == [expected]


def test_an_invalid_line_refuses_the_whole_receipt_and_prints_nothing(fresh):
    bomb = base64.b64encode(pictures.png_claiming(20000, 20000)).decode()
    job = {"printer": "Kasa", "lines": [
        {"t": "Fiş"},
        {"barcode": "4006381333932", "barcode_type": "ean13"},
        {"image": bomb},
        {"qr": "x" * 2400}]}
    for path in ("/print", "/print/preview"):
        r = fresh.agent.post(path, job)
        assert r.status == 400, r.body
        body = r.json()
        assert body["ok"] is False
        assert body["problems"] == [
            {"line": 2, "error": "EAN-13 kontrol hanesi yanlış: son hane 1 olmalı"},
            {"line": 3, "error": "resim çok büyük: 20000 × 20000 nokta (en çok 4096 × 4096)"},
            {"line": 4, "error": "QR kodu için metin çok uzun (2400 bayt)"}]
        assert body["error"] == "; ".join(
            "Satır %d: %s" % (p["line"], p["error"]) for p in body["problems"])
    fresh.settle()
    assert fresh.docs("Kasa") == []


def test_a_receipt_past_its_length_is_refused_at_the_line_that_goes_past(fresh):
    # A line of text and pictures of 4,096 rows: the fifth line goes past the 16,384 dots.
    tall = base64.b64encode(pictures.solid(576, 4096)).decode()
    job = {"printer": "Kasa", "lines": [{"t": "UZUN FİŞ"}] + [{"image": tall, "a": "c"}] * 8}
    error = "Fiş çok uzun: en fazla 16384 nokta (yaklaşık 2 m) basılabilir"
    for path in ("/print", "/print/preview"):
        r = fresh.agent.post(path, job)
        assert (r.status, r.json()) == (400, {"error": "Satır 5: " + error, "ok": False,
                                              "problems": [{"line": 5, "error": error}]}), path
    fresh.settle()
    assert fresh.docs("Kasa") == []

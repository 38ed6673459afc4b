"""/diagnostics under Wine: the support bundle a technician downloads, a zip that `unzip -t`
reads, holding every file it names, with every secret planted in them taken out."""
import io
import json
import re
import shutil
import subprocess
import tempfile
import zipfile
from pathlib import Path

from till import net

CARD = "4111111111111111"
OTHER_CARD = "5500005555555559"
PASSWORD = "Gizli-9271"
TOKEN = "tkn-5f1e2d3c"


def plant(prefix):
    """Secrets in every file the bundle takes: the logs, the library's log, the journals and the
    settings."""
    app = prefix.app_dir()
    with open(app / "nimbrel.log", "a", encoding="utf-8") as log:
        log.write(f"2027/01/03 21:00:00 kart {CARD} ile ödeme denendi\n")
    with open(app / "kopru.log", "a", encoding="utf-8") as log:
        log.write(f'2027/01/03 21:00:01 istek {{"cashier_pwd":"{PASSWORD}","card":"{OTHER_CARD}"}}\n')
    library = app / "verifone-log"
    library.mkdir(exist_ok=True)
    (library / "20270103.log").write_text(
        f"21:00:02 CashierId=1 CashierPwd={PASSWORD} Pan={CARD}\n", encoding="utf-8")
    # A line that is no record of a key: the journals skip it, the bundle carries it.
    for journal in ("satis-gunlugu.jsonl", "yazdirma-gunlugu.jsonl"):
        with open(app / journal, "a", encoding="utf-8") as f:
            f.write(json.dumps({"note": f"planted {CARD}"}) + "\n")
    settings = json.loads((app / "ayarlar.json").read_text(encoding="utf-8"))
    settings["api_token"] = TOKEN
    settings["kasa"] = {"şifre": PASSWORD, "not": f"kart {OTHER_CARD}"}
    (app / "ayarlar.json").write_text(json.dumps(settings, ensure_ascii=False),
                                      encoding="utf-8")


def test_the_bundle_holds_every_file_and_no_secret(till):
    plant(till["prefix"])
    r = net.request("GET", "/diagnostics", timeout=60)
    assert r.status == 200, r.body[:300]
    assert r.header("Content-Type") == "application/zip"
    assert re.fullmatch(r'attachment; filename="nimbrel-destek-\d{4}-\d{2}-\d{2}\.zip"',
                        r.header("Content-Disposition")), r.headers
    folder = Path(tempfile.mkdtemp())
    try:
        bundle = folder / "destek.zip"
        bundle.write_bytes(r.body)
        tested = subprocess.run(["unzip", "-t", str(bundle)], capture_output=True, timeout=60)
        assert tested.returncode == 0, tested.stdout.decode() + tested.stderr.decode()
        with zipfile.ZipFile(io.BytesIO(r.body)) as z:
            files = {name: z.read(name).decode("utf-8") for name in z.namelist()}
    finally:
        shutil.rmtree(folder)
    assert set(files) == {"nimbrel.log", "kopru.log", "verifone-log/20270103.log",
                          "ayarlar.json", "satis-gunlugu.jsonl", "yazdirma-gunlugu.jsonl",
                          "durum.html", "health.json", "metrics.txt"}, sorted(files)
    for name, text in files.items():
        for secret in (CARD, OTHER_CARD, PASSWORD, TOKEN):
            assert secret not in text, (name, secret)
    # What was around the secrets is still there to read.
    assert "kart *** ile ödeme denendi" in files["nimbrel.log"]
    assert '"cashier_pwd":"***"' in files["kopru.log"]
    assert "CashierPwd=*** Pan=***" in files["verifone-log/20270103.log"]
    assert "planted ***" in files["satis-gunlugu.jsonl"]
    settings = json.loads(files["ayarlar.json"])
    assert settings["api_token"] == "***" and settings["kasa"]["şifre"] == "***"
    assert settings["origins"] and settings["kasa"]["not"] == "kart ***"
    assert json.loads(files["health.json"])["ok"] is True
    assert "# TYPE nimbrel_http_requests_total counter" in files["metrics.txt"]
    assert "Talvoren Nimbrel" in files["durum.html"] and "data:image/png" not in files["durum.html"]
    # The status page offers it.
    page = till["agent"].get("/").body.decode("utf-8")
    assert 'href="/diagnostics"' in page and "Destek paketi indir" in page

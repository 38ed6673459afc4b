"""dravok.exe starting on a bad day: a settings file spoiled by hand, an application folder it
cannot write, another agent already on the port. It must serve all the same, keep the user's
files as they were, and leave exactly one agent on the port."""
import contextlib
import html
import http.server
import json
import re
import tempfile
import threading

import pytest

from till import net
from till.agent import Agent
from till.paths import DRAVOK_EXE, VERSION
from till.procs import wait_for

ALLOWED = "https://talvoren.com.tr"  # a default origin
OWN = "https://kasa.example"
NOT_INSTALLED = ("Bu yazarkasa POS için üretici entegrasyon kitaplığı (GMP3 köprüsü) kurulu "
                 "değil. Kart tutarını cihaza elle girip “Cihazda ödendi, elle onayla” ile "
                 "kaydedin.")
START_LINE = f"Nimbrel {VERSION} başladı (127.0.0.1:17788)"


@pytest.fixture(scope="module")
def prefix(wine_prefix):
    return wine_prefix


def allowed(origin):
    r = net.request("GET", "/ping", headers={"Origin": origin})
    assert r.status in (200, 403), r.body
    return r.status == 200


OWN_ONLY = json.dumps({"origins": [OWN], "app_name": "Dükkan"}).encode()


def not_taken(where):
    """The status page's red line, and the log's at start, for a file not taken."""
    return f"ayarlar.json kullanılmadı ({where}); varsayılan ayarlar geçerli"


@contextlib.contextmanager
def settings_written(prefix, content):
    """ayarlar.json holding `content` while the block runs, then as it was before."""
    settings = prefix.app_dir() / "ayarlar.json"
    settings.parent.mkdir(parents=True, exist_ok=True)
    before = settings.read_bytes() if settings.exists() else None
    settings.write_bytes(content)
    try:
        yield settings
    finally:
        if before is None:
            settings.unlink()
        else:
            settings.write_bytes(before)


@pytest.mark.parametrize("content, origins_in_force, told", [
    (OWN_ONLY, OWN, None),
    (b"\x00\xff\xfe garbage {{{", ALLOWED, not_taken("satır 1, sütun 1: beklenmeyen bayt 0x00")),
    (OWN_ONLY[: len(OWN_ONLY) // 2], ALLOWED,  # a save cut short
     not_taken("satır 1, sütun 33: dosya yarıda bitiyor")),
    (b"\xef\xbb\xbf" + OWN_ONLY.replace(b", ", b",\r\n"), OWN, None),  # as Notepad saves it
    (b'{"origins": [], "app_name": "D\xc3\xbckkan", "app_url": "https://kasa.example/"}',
     ALLOWED, not_taken("satır 1, sütun 13: “origins” listesi boş")),
    (b'{"origins": [5]}', ALLOWED,
     not_taken("satır 1, sütun 14: “origins” listesindeki her site metin olmalı")),
    (b'{\n  "origins": [\n    "https://kasa.example",\n  ]\n}', ALLOWED,  # a trailing comma
     not_taken("satır 4, sütun 3: beklenmeyen “]”")),
], ids=["own-origin", "garbage", "cut-short", "notepad-bom", "empty-origins",
        "origin-not-text", "trailing-comma"])
def test_settings_file_in_force_or_left_as_it_was(prefix, content, origins_in_force, told):
    log_before = prefix.app_dir() / "nimbrel.log"
    logged = log_before.read_text(encoding="utf-8") if log_before.exists() else ""
    with settings_written(prefix, content) as settings:
        agent = Agent(prefix).start()
        try:
            assert (allowed(ALLOWED), allowed(OWN)) == (origins_in_force == ALLOWED,
                                                        origins_in_force == OWN)
            assert settings.read_bytes() == content
            # A file not taken is said in red on the status page, and once in the log at start.
            page = html.unescape(agent.get("/").body.decode("utf-8"))
            log = agent.log_text()[len(logged):]
            if told is None:
                assert 'class="bad"' not in page and "ayarlar.json kullanılmadı" not in log, log
            else:
                assert f'<p class="bad">{told}</p>' in page, page
                assert log.count("ayarlar.json kullanılmadı") == 1 and told in log, log
                assert log.index(START_LINE) < log.index(told), log
        finally:
            agent.stop()


def test_origins_no_browser_sends_are_shown_as_ignored_and_let_nothing_through(prefix):
    listed = json.dumps({"origins": ["kasa.example", "https://kasa.example/kasa", OWN + "/"]})
    with settings_written(prefix, listed.encode("utf-8")):
        agent = Agent(prefix).start()
        try:
            assert allowed(OWN) and not allowed("kasa.example") and not allowed(ALLOWED)
            text = html.unescape(re.sub(r"<[^>]+>", "", agent.get("/").body.decode("utf-8")))
            assert (f"İzin verilen siteler: {OWN}/ ve bu bilgisayardan http://localhost ile "
                    "http://127.0.0.1 (her port)\nYok sayılan siteler: kasa.example (başında "
                    "https:// yok); https://kasa.example/kasa (adresten sonra yol var; yalnızca "
                    "https://alan.adı yazılır)") in text, text
        finally:
            agent.stop()


def serve_with_log_on_stderr(prefix, check):
    """Runs an agent, calls check(agent) while it serves, and returns its standard error, where
    the log goes when its file cannot be opened: then the only trace of the trouble."""
    with tempfile.TemporaryFile() as err:
        agent = Agent(prefix, stderr=err).start()
        try:
            assert agent.get("/ping").status == 200
            check(agent)
        finally:
            agent.stop()
        err.seek(0)
        log = err.read().decode("utf-8", "replace")
    assert re.search(r"^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d " + re.escape(START_LINE), log,
                     re.M), log
    return log


def test_application_folder_that_cannot_be_made_still_serves(prefix):
    # A file stands where the application folder belongs: nothing can be created in it.
    app_dir = prefix.app_dir()
    moved = app_dir.with_name("Nimbrel.kenara")
    app_dir.parent.mkdir(parents=True, exist_ok=True)
    if app_dir.exists():
        app_dir.rename(moved)
    app_dir.write_bytes(b"kasiyerin dosyasi")

    def check(agent):
        assert allowed(ALLOWED) and not allowed(OWN)
        r = agent.post("/terminal/test", {})
        assert r.status == 501 and r.json() == {"error": NOT_INSTALLED, "ok": False}

    try:
        log = serve_with_log_on_stderr(prefix, check)
        assert "köprü dosyası yazılamadı (pos-kopru.exe): " in log, log
        assert app_dir.read_bytes() == b"kasiyerin dosyasi"
    finally:
        app_dir.unlink()
        if moved.exists():
            moved.rename(app_dir)


def test_log_file_that_cannot_be_opened_sends_the_log_to_standard_error(prefix):
    log_file = prefix.app_dir() / "nimbrel.log"
    kept = log_file.with_name("nimbrel.log.kenara")
    log_file.parent.mkdir(parents=True, exist_ok=True)
    if log_file.exists():
        log_file.rename(kept)
    log_file.mkdir()  # a folder in its place

    def check(agent):
        r = agent.post("/print", {"printer": "Olmayan Yazıcı"})
        assert r.status == 500, r.body

    try:
        log = serve_with_log_on_stderr(prefix, check)
        assert "yazdırma hatası (Olmayan Yazıcı): " in log, log
        assert list(log_file.iterdir()) == []
    finally:
        log_file.rmdir()
        if kept.exists():
            kept.rename(log_file)


def test_second_agent_of_the_same_version_leaves_the_first_serving(prefix):
    first = Agent(prefix).start()
    try:
        started = first.log_text().count(START_LINE)
        second = prefix.popen([DRAVOK_EXE, "--sessiz"])
        assert second.wait(timeout=60) == 0
        r = first.get("/ping")
        assert r.status == 200 and r.json()["version"] == VERSION
        assert first.proc.poll() is None
        # The second never got as far as serving; the first was not asked to quit.
        log = first.log_text()
        assert log.count(START_LINE) == started
        assert "kapatma isteği" not in log.split(START_LINE)[-1]
    finally:
        first.stop()


def version():
    try:
        return net.request("GET", "/ping", timeout=5).json()["version"]
    except OSError:
        return None


class FakeAgent(http.server.ThreadingHTTPServer):
    """Something answering on the agent's port as an agent of another version would."""

    def __init__(self, version):
        self.version = version
        self.quits = 0
        super().__init__((net.AGENT_HOST, net.AGENT_PORT), FakeAgentHandler)
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    def leave(self):
        self.shutdown()
        self.server_close()

    def close(self):
        if self.thread.is_alive():
            self.leave()


class FakeAgentHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, body):
        data = json.dumps(body).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.answer({"name": "Talvoren Nimbrel", "ok": True, "version": self.server.version})

    def do_POST(self):
        if self.path != "/quit":
            return self.answer({"ok": False})
        self.server.quits += 1
        self.answer({"ok": True, "version": self.server.version})
        # Frees the port as an agent does after a quit.
        threading.Thread(target=self.server.leave, daemon=True).start()


def test_agent_started_while_an_older_one_runs_replaces_it(prefix):
    old = FakeAgent("1.6.9")
    agent = Agent(prefix)
    try:
        agent.proc = prefix.popen([DRAVOK_EXE, "--sessiz"])
        assert wait_for(lambda: version() == VERSION, 60), version()
        assert old.quits == 1
    finally:
        agent.stop()
        old.close()


# A newer agent, compared by number and not as text, and one that names no version: neither is
# stopped, and the new start gives way silently.
@pytest.mark.parametrize("running", ["1.8.0", "1.10.0", ""], ids=["newer", "newer-by-number",
                                                                  "no-version"])
def test_agent_started_while_a_newer_one_runs_leaves_it_alone(prefix, running):
    other = FakeAgent(running)
    try:
        proc = prefix.popen([DRAVOK_EXE, "--sessiz"])
        assert proc.wait(timeout=60) == 0
        assert other.quits == 0
        assert version() == running
    finally:
        other.close()

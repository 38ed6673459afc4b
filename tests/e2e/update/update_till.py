"""A till that updates itself, for the update tests: a feed written by python-tuf
(tools/publish_update.py, signed with the test keys the build's root trusts) served over HTTP
on the loopback, and the installed copy of the agent in a Wine prefix, started as the logon
start starts it, its settings naming the feed."""
import hashlib
import json
import re
import shutil
import subprocess
import sys
import threading
import time
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path, PureWindowsPath

from till import net
from till.paths import DRAVOK_EXE, ROOT, TOOLS, WINDOWS_BUILD

sys.path.insert(0, str(TOOLS))
import publish_update  # noqa: E402

TEST_KEYS = ROOT / "tests" / "fixtures" / "tuf" / "test-keys"
SHORT_LIVED = WINDOWS_BUILD / "tests" / "install_probes" / "short_lived.exe"
INSTALLED = "talvoren-nimbrel.exe"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"


class Feed:
    """A TUF repository in a folder, with the keys of the build's built-in test root, served at
    http://127.0.0.1:<port>/ as metadata/ and targets/; `served` lists each path asked for."""

    def __init__(self, folder):
        self.repo = publish_update.Repository(Path(folder) / "feed")
        self.repo.init(key_files={role: [TEST_KEYS / f"{role}-a.pem"]
                                  for role in ("root", "timestamp", "snapshot", "targets")})
        self.served = []
        feed = self

        class Handler(SimpleHTTPRequestHandler):
            def do_GET(self):
                feed.served.append(self.path)
                # metadata/ and targets/ as a feed's server has them; keys/ stays behind.
                if not self.path.startswith(("/metadata/", "/targets/")):
                    self.send_error(404)
                    return
                super().do_GET()

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0),
                                          partial(Handler, directory=str(self.repo.path)))
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def add_release(self, program, version, percent=100):
        self.repo.now = publish_update.datetime.now(publish_update.timezone.utc).replace(
            microsecond=0)
        self.repo.add_release(Path(program), version, percent)

    def refresh_timestamp(self, days=None):
        """A new timestamp valid for `days` from now (negative: already expired)."""
        self.repo.now = publish_update.datetime.now(publish_update.timezone.utc).replace(
            microsecond=0)
        self.repo.refresh_timestamp(days)

    def release_file(self):
        """The release's file as the server serves it."""
        (path,) = self.repo.targets_dir.iterdir()
        return path

    def downloads(self):
        return [p for p in self.served if p.startswith("/targets/")]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class Till:
    """The app folder of a prefix with the installed copy of dravok.exe, its settings naming
    the feed; start() is the logon start: the Run key's command, as Windows runs it."""

    def __init__(self, prefix, feed, **update):
        self.prefix = prefix
        self.app = prefix.app_dir()
        if self.app.exists():
            shutil.rmtree(self.app)
        self.app.mkdir(parents=True)
        self.installed = self.app / INSTALLED
        shutil.copyfile(DRAVOK_EXE, self.installed)
        settings = {"origins": ["https://talvoren.com.tr"],
                    "update": {"url": feed.url, "first_check_minutes": 0, "idle_minutes": 0,
                               **update}}
        (self.app / "ayarlar.json").write_text(json.dumps(settings, indent=2), encoding="utf-8")
        # A journal of the till's past sales, which an update must leave as it is.
        (self.app / "satis-gunlugu.jsonl").write_text(
            '{"time":1765000000,"key":"k1","step":"received","action":"sale","amount":"15",'
            '"method":"card"}\n{"time":1765000001,"key":"k1","step":"reply","reply":'
            '{"status":"paid","message":"ok"}}\n', encoding="utf-8")
        self.procs = []

    def windows_path(self, path):
        drive_c = self.prefix.path / "drive_c"
        return str(PureWindowsPath("C:\\", *Path(path).relative_to(drive_c).parts))

    def start(self, command=None):
        """Runs the logon start's command (the installed copy with --sessiz unless given) and
        waits until an agent serves."""
        command = command or [self.installed, "--sessiz"]
        self.procs.append(self.prefix.popen(command))
        if not net.wait_serving(60):
            raise AssertionError("no agent serves; its log ends:\n" + self.log()[-3000:])

    def logon_command(self):
        """The start-at-logon entry's command, taken apart as Windows takes it."""
        r = self.prefix.run(["reg", "query", RUN_KEY, "/v", "TalvorenNimbrel"])
        for line in r.stdout.decode("utf-8", "replace").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[0] == "TalvorenNimbrel":
                quoted = re.fullmatch(r'"([^"]+)" (.*)', parts[2])
                assert quoted, parts[2]
                return [quoted.group(1), *quoted.group(2).split()]
        raise AssertionError("no start-at-logon entry")

    def log(self):
        path = self.app / "nimbrel.log"
        return path.read_text(encoding="utf-8") if path.exists() else ""

    def wait_log(self, text, timeout=120, after=0):
        """Waits until the log holds `text` (past its first `after` characters)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.log()[after:]:
                return
            time.sleep(0.05)
        raise AssertionError(f"not in the log within {timeout} s: {text}\n" + self.log()[-3000:])

    def version(self):
        try:
            r = net.request("GET", "/ping", timeout=5)
        except OSError:
            return None
        return r.json().get("version") if r.status == 200 else None

    def wait_version(self, version, timeout=120):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.version() == version:
                return
            time.sleep(0.2)
        raise AssertionError(f"{version} does not serve within {timeout} s; the log ends:\n" +
                             self.log()[-3000:])

    def wait_switched(self, version, timeout=150):
        """Until `version` serves and has taken the installed name."""
        self.wait_version(version, timeout)
        self.wait_log("güncelleme tamamlandı:", timeout)

    def update(self):
        return net.request("GET", "/update").json()

    def state(self):
        return json.loads((self.app / "guncelleme" / "durum.json").read_text(encoding="utf-8"))

    def files(self):
        """The app folder's files but the update's own, by name, with their digests."""
        return {p.name: hashlib.sha256(p.read_bytes()).hexdigest()
                for p in self.app.iterdir() if p.is_file()}

    def stop(self):
        """Every process of the prefix ends (the agents, the bridges, a copy on trial)."""
        self.prefix.kill_all()
        for p in self.procs:
            try:
                p.wait(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()


def digest(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()

"""A CUPS of our own for the receipt printer: cupsd with its own folders and socket, raw queues
whose device is a capture printer's TCP port, and the capture printers themselves.

Wine's winspool finds the queues through libcups, so processes pointed at this cupsd (the
environment from env()) see exactly our queues. stop() ends our cupsd by its process id and
removes every file it made.
"""
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

from .capture_printer import CapturePrinter
from .process import stop_process

CUPSD = shutil.which("cupsd") or "/usr/sbin/cupsd"
LPADMIN = shutil.which("lpadmin") or "/usr/sbin/lpadmin"

CUPSD_CONF = """\
Listen {socket}
LogLevel warn
# Queues are written to disk at once, so a cupsd killed and started again still has them.
DirtyCleanInterval 0
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
"""

CUPS_FILES_CONF = """\
ServerRoot {root}/etc
RequestRoot {root}/spool
CacheDir {root}/cache
StateDir {root}/state
TempDir {root}/tmp
AccessLog {root}/log/access_log
ErrorLog {root}/log/error_log
PageLog {root}/log/page_log
SystemGroup root
FileDevice No
"""


class Cups:
    def __init__(self):
        self.root = Path(tempfile.mkdtemp(prefix="dravok-cups-"))
        # The backends run as the lp user and read the spool files below this folder.
        os.chmod(self.root, 0o755)
        self.socket = str(self.root / "cups.sock")
        self.proc = None
        self.queues = []

    def env(self, base=None):
        env = dict(base if base is not None else os.environ)
        env["CUPS_SERVER"] = self.socket
        for name in ("PRINTER", "LPDEST"):
            env.pop(name, None)
        return env

    def start(self, timeout=20):
        for d in ("etc/ppd", "spool", "cache", "state", "tmp", "log"):
            (self.root / d).mkdir(parents=True, exist_ok=True)
        conf = self.root / "etc" / "cupsd.conf"
        files = self.root / "etc" / "cups-files.conf"
        conf.write_text(CUPSD_CONF.format(socket=self.socket))
        files.write_text(CUPS_FILES_CONF.format(root=self.root))
        self.proc = subprocess.Popen([CUPSD, "-f", "-c", str(conf), "-s", str(files)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     env=self.env())
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("cupsd ended at start: " + self.error_log())
            r = subprocess.run(["lpstat", "-r"], env=self.env(), capture_output=True, text=True)
            if "is running" in r.stdout and "not" not in r.stdout:
                return self
            time.sleep(0.1)
        self.stop()
        raise RuntimeError("cupsd did not come up")

    def _lpadmin(self, *args):
        r = subprocess.run([LPADMIN] + list(args), env=self.env(), capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("lpadmin %s: %s" % (" ".join(args), r.stderr))

    def add_queue(self, name, port):
        """A raw queue that sends each document to 127.0.0.1:port."""
        self._lpadmin("-p", name, "-E", "-v", "socket://127.0.0.1:%d" % port, "-m", "raw")
        self.queues.append(name)

    def set_default(self, name):
        self._lpadmin("-d", name)

    def error_log(self):
        p = self.root / "log" / "error_log"
        return p.read_text(errors="replace") if p.exists() else ""

    def stop(self):
        if self.proc is not None:
            stop_process(self.proc)
            self.proc = None
        shutil.rmtree(self.root, ignore_errors=True)


class TillPrinter:
    """Our cupsd with one raw queue per capture printer; the first queue is the default."""

    def __init__(self, queues=("Kasa",), ports=None, folder=None, on_document=None):
        """Ports 0 pick free ones; with a folder, each queue's documents are stored below it."""
        self.names = list(queues)
        self.ports = list(ports) if ports else [0] * len(self.names)
        self.folder = Path(folder) if folder else None
        self.on_document = on_document
        self.cups = Cups()
        self.printers = {}

    def start(self):
        try:
            for name, port in zip(self.names, self.ports):
                report = None
                if self.on_document:
                    report = lambda n, data, name=name: self.on_document(name, n, data)  # noqa: E731
                self.printers[name] = CapturePrinter(
                    port, self.folder / name if self.folder else None, report).start()
            self.cups.start()
            for name in self.names:
                self.cups.add_queue(name, self.printers[name].port)
            self.cups.set_default(self.names[0])
        except Exception:
            self.stop()
            raise
        return self

    def env(self, base=None):
        return self.cups.env(base)

    def clear(self):
        for p in self.printers.values():
            p.clear()

    def settle(self, timeout=60):
        """Waits until our cupsd has no job left that is not completed. Wine hands a document to
        CUPS before the agent replies, so after this every document sent has arrived."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r = subprocess.run(["lpstat", "-o"], env=self.env(), capture_output=True, text=True)
            if r.returncode == 0 and not r.stdout.strip():
                return
            time.sleep(0.2)
        raise AssertionError("CUPS jobs still pending:\n" + r.stdout + self.cups.error_log())

    def stop(self):
        self.cups.stop()
        for p in self.printers.values():
            p.stop()

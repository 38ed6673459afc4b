"""Debian's Chromium, headless, a stand-in for the web application's public HTTPS site, and
readers of the till test page's DOM as Chromium dumps it."""
import html
import os
import re
import shutil
import signal
import ssl
import subprocess
import tempfile
from pathlib import Path

from .test_page_server import TestPageServer

CHROMIUM = shutil.which("chromium")
OPENSSL = shutil.which("openssl")


def chromium(*args, timeout=120, profile=None):
    """Runs headless Chromium and returns its standard output; ends its whole process group
    afterwards. `profile` is the user-data folder to use (it is kept); without one a fresh
    folder is made and removed."""
    own = profile is None
    if own:
        profile = tempfile.mkdtemp(prefix="dravok-chromium-")
    cmd = [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
           "--no-first-run", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", f"--user-data-dir={profile}", *args]
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        out, _ = proc.communicate(timeout=timeout)
        return out.decode("utf-8", errors="replace")
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        if own:
            shutil.rmtree(profile, ignore_errors=True)


class PublicSite:
    """The till test page served over HTTPS on a loopback port, which Chromium is told to take
    for public web sites: flags() maps each of `hosts` (port 443) onto it and marks its address
    as public, so that the browser's Local Network Access rules apply to its pages as to the
    real site's. The certificate is self-signed, made afresh, and removed by stop()."""

    def __init__(self, hosts=("talvoren.com.tr",)):
        self.hosts = tuple(hosts)
        self.folder = None
        self.server = None

    def start(self):
        self.folder = Path(tempfile.mkdtemp(prefix="dravok-site-"))
        cert, key = self.folder / "cert.pem", self.folder / "key.pem"
        try:
            subprocess.run([OPENSSL, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days",
                            "2", "-subj", f"/CN={self.hosts[0]}", "-keyout", str(key), "-out",
                            str(cert)], check=True, capture_output=True, timeout=60)
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(cert, key)
            self.server = TestPageServer()
            self.server.httpd.socket = context.wrap_socket(self.server.httpd.socket,
                                                           server_side=True)
            self.server.start()
        except BaseException:
            self.stop()
            raise
        return self

    @property
    def port(self):
        return self.server.port

    def url(self, host=None, query=""):
        return f"https://{host or self.hosts[0]}/{'?' + query if query else ''}"

    def flags(self):
        rules = ", ".join(f"MAP {h}:443 127.0.0.1:{self.port}" for h in self.hosts)
        return [f"--host-resolver-rules={rules}", "--ignore-certificate-errors",
                f"--ip-address-space-overrides=127.0.0.1:{self.port}=public"]

    def stop(self):
        if self.server is not None:
            self.server.stop()
            self.server = None
        if self.folder is not None:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def replies(dom):
    """(path, status, shown text) of every reply entry of the till test page, in the order the
    page made the calls; the status is the HTTP code, or "failed" or "blocked" (the browser
    refused the site access to this computer) when the page got no answer."""
    out = []
    for attrs, inner in re.findall(r'<li class="reply"([^>]*)>(.*?)</li>', dom, re.S):
        path = re.search(r'data-path="([^"]*)"', attrs).group(1)
        status = re.search(r'data-status="([^"]*)"', attrs).group(1)
        text = html.unescape(re.sub(r"<[^>]+>", " ", inner))
        out.append((path, status, text))
    return list(reversed(out))


def element_text(dom, element_id):
    """The text of the element with that id up to its first child element, or None."""
    m = re.search(r'id="%s"[^>]*>(.*?)</' % element_id, dom, re.S)
    return html.unescape(m.group(1)) if m else None

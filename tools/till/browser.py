"""A stand-in for the web application's public HTTPS site, and the till test page in headless
Chromium: its steps run and waited for, and readers of its DOM."""
import html
import json
import re
import shutil
import ssl
import subprocess
import tempfile
from pathlib import Path

from .test_page_server import TestPageServer

OPENSSL = shutil.which("openssl")

# The longest a test waits for the page's steps: far above what they take (a sale's own time
# limit is the register's), so that only a page that hangs reaches it.
STEPS_TIMEOUT = 200


def run_steps(browser, url, steps, timeout=STEPS_TIMEOUT):
    """The DOM of the till test page at `url` once its steps are done (see open_steps)."""
    return open_steps(browser, url, steps, timeout).dom()


def open_steps(browser, url, steps, timeout=STEPS_TIMEOUT):
    """Opens the till test page at `url` (whose ?run= names `steps`) in `browser` and waits in
    real time until the page says its steps are done; answers the page. A page that does not
    finish fails with the step it was at, its replies, the permission it read, its console and
    its failed requests."""
    page = browser.open(url)
    if not page.wait_for(f"document.body?.dataset.done === {json.dumps(steps)}", timeout):
        dom = page.dom()
        step = page.evaluate("document.body?.dataset.step ?? null")
        raise AssertionError(
            f"the page's steps {steps!r} did not finish within {timeout} s: at step {step!r}, "
            f"the replies {replies(dom)}, the permission {element_text(dom, 'permission')!r}, "
            f"{page.report()}")
    return page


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

"""Debian's Chromium, headless, driven through the DevTools protocol (Debian's
python3-websocket): the tests wait in real time for what a page does, with a real deadline, and
decide the browser's Local Network Access permission themselves.

    with Chromium(*site.flags()) as browser:
        browser.set_permission("https://talvoren.com.tr", "granted")
        page = browser.open(url)
        dom = page.wait_done("ping,printers", timeout=60)

A page that does not finish in time fails with what it saw: its last step, its replies, the
permission it read, its console and the requests that failed."""
import base64
import itertools
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

import websocket

CHROMIUM = shutil.which("chromium")

# Chrome and Edge name the permission for a site to reach programs on this computer
# "loopback-network" from 145 on (the client module asks for it by that name first).
LOOPBACK_PERMISSION = "loopback-network"

# The flags of every run: no first-run pages, and none of the background connections that this
# machine's closed network would refuse.
BASE_FLAGS = ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--remote-debugging-port=0")


class DevToolsError(RuntimeError):
    pass


class Chromium:
    """One headless Chromium process of its own process group, with a profile folder: `profile`
    is kept as it is given (a copy of a prepared one, say); without one a fresh folder is made
    and removed at stop()."""

    def __init__(self, *flags, profile=None, start_timeout=60):
        if CHROMIUM is None:
            raise DevToolsError("Debian chromium is not installed: run scripts/setup")
        self.flags = list(flags)
        self.own_profile = profile is None
        self.profile = Path(tempfile.mkdtemp(prefix="dravok-chromium-")) if profile is None \
            else Path(profile)
        self.start_timeout = start_timeout
        self.proc = None
        self.ws = None
        self.ids = itertools.count(1)
        self.pages = {}  # session id -> Page
        self.stderr = None

    def start(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def _start(self):
        port_file = self.profile / "DevToolsActivePort"
        if port_file.exists():
            port_file.unlink()  # left by a run of the prepared profile's copy
        # Chromium refuses to start as root without it; the shop's users are never root.
        root = ["--no-sandbox"] if hasattr(os, "geteuid") and os.geteuid() == 0 else []
        self.stderr = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(
            [CHROMIUM, *BASE_FLAGS, *root, f"--user-data-dir={self.profile}", *self.flags,
             "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.stderr,
            start_new_session=True)
        deadline = time.monotonic() + self.start_timeout
        while True:
            lines = port_file.read_text().split() if port_file.exists() else []
            if len(lines) >= 2:
                break
            if self.proc.poll() is not None:
                raise DevToolsError(f"chromium ended with {self.proc.returncode} before it "
                                    f"listened: {self._stderr_tail()}")
            if time.monotonic() > deadline:
                raise DevToolsError(f"chromium did not listen within {self.start_timeout} s: "
                                    f"{self._stderr_tail()}")
            time.sleep(0.05)
        port, path = lines[0], lines[1]
        # The browser's endpoint refuses connections that carry an Origin.
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{port}{path}",
                                              timeout=self.start_timeout, suppress_origin=True)

    def _stderr_tail(self):
        self.stderr.seek(0)
        return self.stderr.read().decode("utf-8", errors="replace")[-2000:]

    def stop(self):
        if self.ws is not None:
            try:
                self.ws.close()
            except (OSError, websocket.WebSocketException):
                pass
            self.ws = None
        if self.proc is not None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
            self.proc = None
        if self.stderr is not None:
            self.stderr.close()
            self.stderr = None
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # The protocol: one command at a time; the events that arrive meanwhile go to their page.

    def call(self, method, params=None, session=None, timeout=30):
        msg_id = next(self.ids)
        message = {"id": msg_id, "method": method, "params": params or {}}
        if session is not None:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        deadline = time.monotonic() + timeout
        while True:
            msg = self._receive(deadline)
            if msg is None:
                raise DevToolsError(f"{method}: no answer within {timeout} s")
            if msg.get("id") == msg_id:
                if "error" in msg:
                    raise DevToolsError(f"{method}: {msg['error']}")
                return msg.get("result", {})
            self._event(msg)

    def pump(self, seconds):
        """Takes the events that arrive within `seconds`."""
        deadline = time.monotonic() + seconds
        while (msg := self._receive(deadline)) is not None:
            self._event(msg)

    def _receive(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        self.ws.settimeout(left)
        try:
            return json.loads(self.ws.recv())
        except websocket.WebSocketTimeoutException:
            return None

    def _event(self, msg):
        page = self.pages.get(msg.get("sessionId"))
        if page is not None:
            page.event(msg.get("method", ""), msg.get("params", {}))

    def set_permission(self, origin, setting):
        """The browser's decision for `origin` ("https://host") on reaching this computer:
        "granted", "denied", or "prompt" (undecided: the first call asks)."""
        self.call("Browser.setPermission", {"permission": {"name": LOOPBACK_PERMISSION},
                                            "setting": setting, "origin": origin})

    def open(self, url, timeout=30):
        """A new tab with `url` loading in it."""
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                            timeout=timeout)["sessionId"]
        page = Page(self, session)
        self.pages[session] = page
        for domain in ("Page", "Runtime", "Network", "Log"):
            self.call(f"{domain}.enable", session=session, timeout=timeout)
        result = self.call("Page.navigate", {"url": url}, session=session, timeout=timeout)
        if result.get("errorText"):
            raise DevToolsError(f"{url}: {result['errorText']}")
        return page


class Page:
    """One tab: its console, its failed requests, and what it shows."""

    def __init__(self, browser, session):
        self.browser = browser
        self.session = session
        self.console = []
        self.requests = {}  # request id -> URL
        self.failed = []

    def event(self, method, params):
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in
                            params.get("args", []))
            self.console.append(f"{params.get('type')}: {text}")
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.console.append("exception: " + details.get("exception", {}).get(
                "description", details.get("text", "")))
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            self.console.append(f"{entry.get('level')}: {entry.get('text')}")
        elif method == "Network.requestWillBeSent":
            request = params.get("request", {})
            self.requests[params.get("requestId")] = f"{request.get('method')} {request.get('url')}"
        elif method == "Network.loadingFailed":
            why = params.get("blockedReason") or params.get("corsErrorStatus", {}).get(
                "corsError") or ""
            self.failed.append(f"{self.requests.get(params.get('requestId'), '?')}: "
                               f"{params.get('errorText')} {why}".strip())

    def evaluate(self, expression, timeout=30):
        """The value of `expression` in the page; a promise is awaited."""
        result = self.browser.call("Runtime.evaluate",
                                   {"expression": expression, "returnByValue": True,
                                    "awaitPromise": True},
                                   session=self.session, timeout=timeout)
        if "exceptionDetails" in result:
            raise DevToolsError(f"{expression}: {result['exceptionDetails']}")
        return result.get("result", {}).get("value")

    def dom(self):
        return self.evaluate("document.documentElement.outerHTML")

    def wait_for(self, expression, timeout):
        """Waits in real time until `expression` is true in the page; False after `timeout`."""
        deadline = time.monotonic() + timeout
        while True:
            if self.evaluate(expression):
                return True
            if time.monotonic() >= deadline:
                return False
            # Events that come meanwhile (console, failed requests) are kept for the report.
            self.browser.pump(min(0.1, max(0.0, deadline - time.monotonic())))

    def wait_loaded(self, timeout=60):
        if not self.wait_for("document.readyState === 'complete'", timeout):
            raise AssertionError(f"the page did not load within {timeout} s; {self.report()}")
        return self.dom()

    def report(self):
        return f"console {self.console}, failed requests {self.failed}"

    def screenshot(self, path, width, height):
        """A PNG of the page at `width`×`height` CSS pixels."""
        self.browser.call("Emulation.setDeviceMetricsOverride",
                          {"width": width, "height": height, "deviceScaleFactor": 1,
                           "mobile": False}, session=self.session)
        data = self.browser.call("Page.captureScreenshot", {"format": "png"},
                                 session=self.session)["data"]
        Path(path).write_bytes(base64.b64decode(data))

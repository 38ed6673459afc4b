#!/usr/bin/env python3
"""Serves the till test page (test_page/index.html beside this file) and the client module it
imports (client/nimbrel.js) on a loopback port, an origin that the agent always allows.

    server = TestPageServer().start()     # any free port; server.url
    ...
    server.stop()

Run alone, it serves until Ctrl-C: python3 -m till.test_page_server [--host 127.0.0.1] [--port 0]
"""
import argparse
import functools
import http.server
import threading
from pathlib import Path

PAGE_DIR = Path(__file__).resolve().parent / "test_page"
# The web application's client module, which the page imports as ./nimbrel.js.
CLIENT_MODULE = Path(__file__).resolve().parents[2] / "client" / "nimbrel.js"


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def translate_path(self, path):
        if path.split("?", 1)[0] == "/nimbrel.js":
            return str(CLIENT_MODULE)
        return super().translate_path(path)

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def end_headers(self):
        # The page changes while it is worked on; a browser must not keep an old copy.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class TestPageServer:
    __test__ = False  # a server, not a test class

    def __init__(self, host="127.0.0.1", port=0):
        handler = functools.partial(_QuietHandler, directory=str(PAGE_DIR))
        self.httpd = http.server.ThreadingHTTPServer((host, port), handler)
        self.httpd.daemon_threads = True
        self.host, self.port = self.httpd.server_address[:2]
        self.thread = None

    @property
    def url(self):
        return f"http://{self.host}:{self.port}/"

    def start(self):
        # A short poll: stop() waits for the loop to see it.
        self.thread = threading.Thread(target=self.httpd.serve_forever, args=(0.05,),
                                       daemon=True)
        self.thread.start()
        return self

    def stop(self):
        if self.thread is not None:
            self.httpd.shutdown()
            self.thread.join(timeout=10)
            self.thread = None
        self.httpd.server_close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0: any free port")
    args = parser.parse_args()
    server = TestPageServer(args.host, args.port)
    print(f"Kasa test sayfası: {server.url}", flush=True)
    try:
        server.httpd.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.httpd.server_close()


if __name__ == "__main__":
    main()

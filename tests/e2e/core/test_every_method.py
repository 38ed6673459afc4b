"""Every method on every route and on unknown paths, each reply held against docs/api.yaml by
the suite's contract check: the routes that answer any method, the POST-only ones refusing the
rest, HEAD without a body, and the 404 of paths no route has."""
import socket

import pytest

from till import net

METHODS = ["GET", "HEAD", "POST", "PUT", "DELETE", "PATCH", "TRACE", "OPTIONS"]
# Route -> what a request without a usable body gets, whatever its method.
ANY_METHOD = {"/": 200, "/ping": 200, "/health": 200, "/metrics": 200, "/diagnostics": 200,
              "/update": 200, "/printers": 200, "/print/held": 200, "/scale/ports": 200,
              "/drawer": 400, "/drawer/status": 400, "/scale/read": 400,
              "/deneme": 200, "/deneme/nimbrel.js": 200}
POST_ONLY = ["/quit", "/print", "/print/preview", "/drawer/watch", "/scale/watch", "/terminal",
             "/terminal/test", "/terminal/cmd"]
# POST only, and refused while the agent has no update feed (the tests' settings name none).
UPDATE_POST_ONLY = ["/update/check", "/update/install"]
# A held receipt of no such id: POST and DELETE find none, the rest are refused.
HELD_ONE = {"POST": 404, "DELETE": 404, "OPTIONS": 204}
UNKNOWN = ["/yok", "/scale", "/print/yok/daha", "/%C3%BCr%C3%BCn"]


def send(method, path):
    # A POST carries a body no route can use, so nothing reaches a device or the register.
    body = "{" if method == "POST" else None
    return net.request(method, path, body=body, headers={"Content-Type": "application/json"})


@pytest.mark.parametrize("method", METHODS)
def test_every_method_is_answered_as_documented(module_agent, method):
    for path, status in ANY_METHOD.items():
        r = send(method, path)
        want = 204 if method == "OPTIONS" else status
        assert r.status == want, (method, path, r.body[:200])
    for path in POST_ONLY:
        # A POST there does something: it quits, or reaches the bridge (a body that is not JSON
        # is read as an empty object there).
        if method == "POST" and (path == "/quit" or path.startswith("/terminal")):
            continue
        r = send(method, path)
        want = {"POST": 400, "OPTIONS": 204}.get(method, 405)
        assert r.status == want, (method, path, r.body[:200])
    for path in UPDATE_POST_ONLY:
        r = send(method, path)
        want = {"POST": 409, "OPTIONS": 204}.get(method, 405)
        assert r.status == want, (method, path, r.body[:200])
    r = send(method, "/print/held/yok")
    assert r.status == HELD_ONE.get(method, 405), (method, r.body[:200])
    for path in UNKNOWN:
        r = send(method, path)
        assert r.status == (204 if method == "OPTIONS" else 404), (method, path, r.body[:200])


def raw(method, path):
    """The reply's head and whatever came after it, read until the agent closes."""
    with socket.create_connection((net.AGENT_HOST, net.AGENT_PORT), timeout=10) as s:
        s.sendall(f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
                  .encode())
        out = b""
        while chunk := s.recv(65536):
            out += chunk
    head, _, rest = out.partition(b"\r\n\r\n")
    return head.split(b"\r\n"), rest


def test_a_head_reply_has_the_headers_of_get_and_nothing_after_them(module_agent):
    for path in ["/", "/ping", "/printers", "/print", "/yok"]:
        (get_status, *get_headers), body = raw("GET", path)
        (head_status, *head_headers), after = raw("HEAD", path)
        assert body and after == b"", path
        assert head_status == get_status, path
        assert [h for h in head_headers if h.startswith(b"Content-Type")] == \
            [h for h in get_headers if h.startswith(b"Content-Type")], path

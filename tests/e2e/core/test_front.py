"""dravok.exe under Wine: the HTTP front, the origin guard and bad input."""
import concurrent.futures
import json
import socket
import threading
import time

import pytest

from till import net
from till.procs import ResidentPeak, bridge_served, prefix_pids
from till.paths import VERSION

PING_BODY = ('{"name":"Talvoren Nimbrel","ok":true,"version":"%s"}\n' % VERSION).encode()


def raw_exchange(data, timeout=5.0, read_until_close=True):
    """Sends raw bytes to the agent and returns what comes back until it closes."""
    with socket.create_connection((net.AGENT_HOST, net.AGENT_PORT), timeout=timeout) as s:
        s.sendall(data)
        out = b""
        s.settimeout(timeout)
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                out += chunk
                if not read_until_close and b"\r\n\r\n" in out:
                    break
        except socket.timeout:
            pass
        return out


def test_ping_answers_exactly_with_the_two_reply_headers(module_agent):
    out = raw_exchange(b"GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
    head, body = out.split(b"\r\n\r\n", 1)
    lines = head.split(b"\r\n")
    assert lines[0] == b"HTTP/1.1 200 OK"
    assert lines[1:] == [
        b"Content-Type: application/json; charset=utf-8",
        b"Cache-Control: no-store",
        b"Content-Length: %d" % len(PING_BODY),
        b"Connection: close",
    ]
    assert body == PING_BODY


ALLOWED = "https://talvoren.com.tr"
CORS = ["Access-Control-Allow-Origin", "Vary", "Access-Control-Allow-Methods",
        "Access-Control-Allow-Headers", "Access-Control-Allow-Private-Network",
        "Access-Control-Max-Age"]


@pytest.mark.parametrize(
    "method,path,origin,status,echo",
    [
        ("OPTIONS", "/print", ALLOWED, 204, True),
        ("OPTIONS", "/print", "https://evil.example", 403, False),
        ("OPTIONS", "/print", None, 204, False),
        ("GET", "/ping", None, 200, False),
        ("GET", "/ping", "HTTP://LOCALHOST:5173", 200, True),
        ("GET", "/ping", "http://localhost:5173/", 200, True),
        ("GET", "/ping", "http://localhost.evil.example", 403, False),
        ("GET", "/ping", "http://localhost@evil.example", 403, False),
        ("GET", "/ping", "http://localhost:80/x", 403, False),
        ("GET", "/ping", "https://localhost", 403, False),
        ("GET", "/ping", "HTTPS://Talvoren.com.tr//", 200, True),
        ("GET", "/ping", "null", 403, False),
        ("GET", "/", "null", 403, False),
        ("GET", "/ping/", None, 404, False),
    ],
)
def test_origin_guard(module_agent, method, path, origin, status, echo):
    headers = {"Origin": origin} if origin else {}
    r = net.request(method, path, headers=headers)
    assert r.status == status
    names = [k for k, _ in r.headers]
    if echo:
        assert [n for n in names if n in CORS] == CORS
        assert r.header("Access-Control-Allow-Origin") == origin
        assert r.header("Access-Control-Allow-Private-Network") == "true"
    else:
        assert not any(n in CORS for n in names)
    if status == 403:
        assert r.json() == {"error": "Bu site için izin yok: " + origin, "ok": False}
        assert r.body.startswith(b'{"error":')
    if status == 204:
        assert r.body == b""
    if status == 404:
        assert r.body == b"404 page not found\n"


def test_get_quit_is_refused_and_the_agent_keeps_running(module_agent):
    r = module_agent.get("/quit")
    assert r.status == 405
    assert r.body == b'{"error":"POST gerekli","ok":false}\n'
    assert module_agent.get("/ping").status == 200


def test_non_canonical_path_is_redirected(module_agent):
    r = module_agent.get("//ping")
    assert r.status == 301
    assert r.header("Location") == "/ping"


def test_bad_input_never_stops_the_agent(module_agent):
    assert raw_exchange(b"BLAH\r\n\r\n").startswith(b"HTTP/1.1 400 Bad Request")
    huge = b"GET /ping HTTP/1.1\r\nHost: x\r\nX-Big: " + b"a" * (1100 * 1024) + b"\r\n\r\n"
    assert raw_exchange(huge).startswith(b"HTTP/1.1 431")
    assert module_agent.get("/ping").body == PING_BODY


def test_stalled_request_is_closed_after_20_s_while_others_are_served(module_agent):
    s = socket.create_connection((net.AGENT_HOST, net.AGENT_PORT), timeout=40)
    s.sendall(b"POST /print HTTP/1.1\r\nHost: x\r\nContent-Len")
    started = time.monotonic()
    served = 0
    while time.monotonic() - started < 5:
        served += module_agent.get("/ping").status == 200
    assert served > 0
    s.settimeout(40)
    assert s.recv(100) == b""  # closed by the agent without a reply
    waited = time.monotonic() - started
    s.close()
    assert 15 < waited < 35, waited


def test_two_hundred_concurrent_connections(module_agent):
    results = []
    lock = threading.Lock()

    def one():
        try:
            r = net.request("GET", "/ping", timeout=60)
            ok = r.status == 200 and r.body == PING_BODY
        except OSError:
            ok = False
        with lock:
            results.append(ok)

    threads = [threading.Thread(target=one) for _ in range(200)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results.count(True) == 200
    assert module_agent.get("/ping").status == 200


def open_connections(count, first_bytes=b""):
    held = []
    try:
        for _ in range(count):
            s = socket.create_connection((net.AGENT_HOST, net.AGENT_PORT), timeout=30)
            held.append(s)
            if first_bytes:
                s.sendall(first_bytes)
    except BaseException:
        close_all(held)
        raise
    return held


def close_all(sockets):
    for s in sockets:
        s.close()


def test_three_hundred_open_connections_do_not_stop_ping(module_agent):
    # Idle connections and requests stalled half-way through their head, all held open.
    held = open_connections(150) + open_connections(
        150, b"POST /print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Len")
    try:
        for _ in range(20):
            r = module_agent.get("/ping")
            assert (r.status, r.body) == (200, PING_BODY)
    finally:
        close_all(held)


CONNECTION_CAP = 1000
PING_AND_CLOSE = b"GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"


def assert_served_again():
    """The agent notices closed connections as they come in; then it serves again."""
    deadline = time.monotonic() + 30
    out = raw_exchange(PING_AND_CLOSE)
    while not out.startswith(b"HTTP/1.1 200 OK") and time.monotonic() < deadline:
        time.sleep(0.1)
        out = raw_exchange(PING_AND_CLOSE)
    assert out.startswith(b"HTTP/1.1 200 OK"), out[:200]
    assert out.endswith(PING_BODY)


PING_KEEP_ALIVE = b"GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"


class KeptConnections:
    """`count` keep-alive connections to the agent, each asked for "/ping" at once and again every
    few seconds by keeper threads, so that none reaches the agent's 20 s idle close however long
    a busy machine takes to open them all. One the agent closes all the same is counted in `lost`
    and opened again."""

    def __init__(self, count, keepers=8, every=8.0):
        self._entries = []  # [socket, when it last answered a ping, or 0.0 for not yet]
        self._lock = threading.Condition()
        self._stop = threading.Event()
        self._every = every
        self.lost = 0
        self._threads = [threading.Thread(target=self._keep, args=(k, keepers), daemon=True)
                         for k in range(keepers)]
        for t in self._threads:
            t.start()
        try:
            for _ in range(count):
                s = socket.create_connection((net.AGENT_HOST, net.AGENT_PORT), timeout=30)
                with self._lock:
                    self._entries.append([s, 0.0])
        except BaseException:
            self.close()
            raise

    def _keep(self, k, keepers):
        while not self._stop.is_set():
            with self._lock:
                mine = [e for i, e in enumerate(self._entries) if i % keepers == k]
            for entry in mine:
                if self._stop.is_set() or time.monotonic() - entry[1] < self._every:
                    continue
                try:
                    entry[0].sendall(PING_KEEP_ALIVE)
                    answered = read_reply(entry[0]) == (b"HTTP/1.1 200 OK", PING_BODY)
                except OSError:
                    answered = False
                if not answered:
                    entry[0].close()
                    try:
                        entry[0] = socket.create_connection((net.AGENT_HOST, net.AGENT_PORT),
                                                            timeout=30)
                    except OSError:
                        if self._stop.is_set():
                            return
                        raise
                with self._lock:
                    if answered:
                        entry[1] = time.monotonic()
                    else:
                        self.lost += 1
                        entry[1] = 0.0
                    self._lock.notify_all()
            self._stop.wait(0.05)

    def pinged_since(self, moment, timeout=120):
        """Waits until every connection has answered a ping after `moment`."""
        with self._lock:
            return self._lock.wait_for(
                lambda: all(e[1] > moment for e in self._entries), timeout)

    def close(self):
        self._stop.set()
        for t in self._threads:
            t.join(timeout=60)
        with self._lock:
            for s, _ in self._entries:
                s.close()


def test_connections_beyond_the_cap_are_refused_with_a_turkish_json_error(module_agent):
    kept = KeptConnections(CONNECTION_CAP)
    try:
        deadline = time.monotonic() + 120
        while True:
            lost_before, asked = kept.lost, time.monotonic()
            status, headers, body = split_reply(raw_exchange(PING_AND_CLOSE, timeout=60))
            if status != b"HTTP/1.1 200 OK" or time.monotonic() > deadline:
                break
            # Served: only because one of the kept ones had been closed just then, which the
            # keepers see when they next ask it.
            assert kept.pinged_since(asked)
            assert kept.lost > lost_before, "served beyond the cap with every connection open"
        assert status == b"HTTP/1.1 503 Service Unavailable"
        assert b"Content-Type: application/json; charset=utf-8" in headers
        assert b"Connection: close" in headers
        assert json.loads(body) == {
            "error": "Çok fazla bağlantı açık; lütfen biraz sonra yeniden deneyin", "ok": False}
    finally:
        kept.close()
    assert_served_again()


BURST = 5000


def read_reply(s):
    """The status line and body of one reply on s, read to its Content-Length or, without one,
    until the agent closes."""
    out = b""
    while b"\r\n\r\n" not in out:
        chunk = s.recv(65536)
        if not chunk:
            break
        out += chunk
    status, headers, body = split_reply(out)
    length = next((int(h.split(b":")[1]) for h in headers
                   if h.lower().startswith(b"content-length:")), None)
    while length is None or len(body) < length:
        chunk = s.recv(65536)
        if not chunk:
            break
        body += chunk
    return status, body


def test_five_thousand_connections_at_once_are_each_served_or_refused(module_agent):
    import resource
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard != resource.RLIM_INFINITY and hard < BURST + 1000:
        pytest.skip(f"this machine allows {hard} open files")
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, BURST + 1000), hard))

    held, answers, errors = [], [], []
    lock = threading.Lock()

    def open_some(count):
        mine = []
        try:
            for _ in range(count):
                s = socket.create_connection((net.AGENT_HOST, net.AGENT_PORT), timeout=60)
                mine.append(s)
                s.sendall(PING_KEEP_ALIVE)
            for s in mine:
                answers.append(read_reply(s))
        except OSError as e:
            errors.append(repr(e))
        with lock:
            held.extend(mine)

    # Eight clients open their connections together; every one asks for "/ping" and is then
    # held open, so beyond the cap the agent must refuse rather than queue without end.
    threads = [threading.Thread(target=open_some, args=(BURST // 8,)) for _ in range(8)]
    try:
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert errors == []
        assert len(answers) == BURST
        served = [a for a in answers if a == (b"HTTP/1.1 200 OK", PING_BODY)]
        refused = [a for a in answers if a[0] == b"HTTP/1.1 503 Service Unavailable"]
        assert len(served) + len(refused) == BURST, [a for a in answers if a not in served][:3]
        # Held connections idle out after 20 s, so a slow burst serves more than the cap: on a
        # busy machine every one (the refusal itself is the test's above). What this holds is
        # that none of them is dropped or left without an answer.
        assert len(served) >= CONNECTION_CAP
        assert all(json.loads(body) == {
            "error": "Çok fazla bağlantı açık; lütfen biraz sonra yeniden deneyin", "ok": False}
            for _, body in refused)
    finally:
        close_all(held)
    assert_served_again()


def split_reply(out):
    head, _, body = out.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    return lines[0], lines[1:], body


@pytest.mark.parametrize("target,location", [
    (b"//%0D%0ASet-Cookie:%20x=1%0D%0A%0D%0A<script>alert(1)</script>",
     b"/%0D%0ASet-Cookie%3A%20x%3D1%0D%0A%0D%0A%3Cscript%3Ealert%281%29%3C/script%3E"),
    (b"//%5Cevil.example", b"/%5Cevil.example"),
    (b"//ping%3Fx", b"/ping%3Fx"),
    (b"//%C3%87ay?a=1", b"/%C3%87ay?a=1"),
], ids=["header-and-script", "backslash-host", "encoded-question-mark", "utf-8"])
def test_redirect_keeps_the_path_inside_the_location_and_the_origin(module_agent, target,
                                                                    location):
    status, headers, body = split_reply(raw_exchange(
        b"GET " + target + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"))
    assert status == b"HTTP/1.1 301 Moved Permanently"
    assert [h for h in headers if h.lower().startswith(b"location:")] == [b"Location: " + location]
    assert not any(h.lower().startswith(b"set-cookie") for h in headers)
    assert b"<script" not in body
    assert body == b'<a href="' + location + b'">Moved Permanently</a>.\n\n'


def test_reply_headers_too_long_for_the_server_still_get_an_answer(module_agent):
    # An allowed loopback origin is echoed in Access-Control-Allow-Origin; a long
    # non-canonical path comes back in Location.
    origin = b"http://localhost:" + b"9" * 70000
    status, _, _ = split_reply(raw_exchange(
        b"GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + origin + b"\r\nConnection: close\r\n\r\n"))
    assert status == b"HTTP/1.1 431 Request Header Fields Too Large"
    status, _, _ = split_reply(raw_exchange(
        b"GET //" + b"%C3%87" * 12000 + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"))
    assert status == b"HTTP/1.1 414 URI Too Long"
    assert module_agent.get("/ping").body == PING_BODY


MIB = 1 << 20
CHUNKED_HEAD = (b"POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                b"Transfer-Encoding: chunked\r\n\r\n")
# What each handler answers a body it could not read.
UNREADABLE = {
    "/print": "Geçersiz istek",
    "/drawer": "Yazıcı seçilmedi",
    "/scale/read": "Terazi portu seçilmedi",
    "/terminal": "Geçersiz istek",
}
# A chunk line that never ends, and a trailer that never ends after a valid chunk.
ENDLESS = {"chunk-line": b"1;", "trailer": b"2\r\n{}\r\n0\r\nX-T: "}


def agent_pid(agent):
    [pid] = prefix_pids(agent.prefix, "dravok.exe")
    return pid


@pytest.mark.parametrize("endless", ENDLESS)
@pytest.mark.parametrize("path", UNREADABLE)
def test_chunked_body_without_end_is_refused_without_growing_memory(module_agent, path,
                                                                    endless):
    with ResidentPeak(agent_pid(module_agent)) as memory:
        stream = net.stream_until_answered(CHUNKED_HEAD % path.encode() + ENDLESS[endless],
                                           b"a" * 65536, most=64 * MIB)
    status, body = stream.reply()
    assert status in (400, 413), (stream.sent, stream.received[:300])
    if status == 400:
        assert json.loads(body) == {"error": UNREADABLE[path], "ok": False}
    assert stream.ended, "the agent kept the connection open after its answer"
    assert stream.sent < 64 * MIB
    assert 0 < memory.start and memory.growth_kib < 16 * 1024, (memory.start, memory.peak)
    assert module_agent.get("/ping").body == PING_BODY


TOO_DEEP = {"error": "Geçersiz istek: JSON en çok 64 düzey iç içe olabilir", "ok": False}
TERMINAL_PATHS = ["/terminal", "/terminal/test", "/terminal/cmd"]


def test_body_nested_too_deep_is_refused_and_the_agent_serves_on(module_agent):
    served = bridge_served(module_agent.prefix)
    deep = b'{"x": ' + b"[" * 7500 + b"]" * 7500 + b"}"
    for path in TERMINAL_PATHS:
        r = module_agent.post(path, deep)
        assert (r.status, r.json()) == (400, TOO_DEEP), (path, r.body)
    # Many at once, on as many workers.
    with concurrent.futures.ThreadPoolExecutor(32) as pool:
        replies = list(pool.map(lambda i: module_agent.post(TERMINAL_PATHS[i % 3], deep,
                                                            timeout=60), range(32)))
    assert [(r.status, r.json()) for r in replies] == [(400, TOO_DEEP)] * 32
    r = module_agent.get("/printers")
    assert r.status == 200 and r.json()["ok"] is True, r.body
    assert module_agent.get("/ping").body == PING_BODY
    assert bridge_served(module_agent.prefix) == served  # nothing of it went further

import http.client
import json
import select
import socket
import time

AGENT_HOST = "127.0.0.1"
AGENT_PORT = 17788


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_open(port, host="127.0.0.1"):
    with socket.socket() as s:
        s.settimeout(0.5)
        return s.connect_ex((host, port)) == 0


def wait_port(port, timeout=30.0, host="127.0.0.1"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if port_open(port, host):
            return True
        time.sleep(0.1)
    return False


def wait_serving(timeout=30.0):
    """True once the agent answers "/ping": the port is bound before the agent writes its bridge
    files and its start line, and only then serves."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if port_open(AGENT_PORT):
            try:
                if request("GET", "/ping", timeout=max(1.0, deadline - time.monotonic())).status == 200:
                    return True
            except OSError:
                pass
        time.sleep(0.1)
    return False


def wait_port_closed(port, timeout=10.0, host="127.0.0.1"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not port_open(port, host):
            return True
        time.sleep(0.05)
    return False


class Reply:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers  # list of (name, value) in arrival order
        self.body = body

    def header(self, name):
        for k, v in self.headers:
            if k.lower() == name.lower():
                return v
        return None

    def json(self):
        return json.loads(self.body.decode("utf-8"))


def request(method, path, body=None, headers=None, timeout=30.0, port=AGENT_PORT):
    """One request on a fresh connection; the body is bytes, str or a JSON-able value."""
    if body is not None and not isinstance(body, (bytes, str)):
        body = json.dumps(body)
    if isinstance(body, str):
        body = body.encode("utf-8")
    conn = http.client.HTTPConnection(AGENT_HOST, port, timeout=timeout)
    try:
        conn.request(method, path, body=body, headers=headers or {})
        r = conn.getresponse()
        return Reply(r.status, r.getheaders(), r.read())
    finally:
        conn.close()


def read_reply(sock):
    """One reply with a Content-Length read from a raw socket, leaving the connection open."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            raise ConnectionError(f"connection ended in a reply's head: {data!r}")
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:]]
    reply = Reply(int(lines[0].split()[1]), headers, body)
    length = int(reply.header("Content-Length") or 0)
    while len(reply.body) < length:
        chunk = sock.recv(65536)
        if not chunk:
            raise ConnectionError(f"connection ended in a reply's body: {reply.body!r}")
        reply.body += chunk
    return reply


def ended(sock, timeout):
    """True when the peer closes or resets the connection within timeout with nothing more to
    read; False when it stays open that long."""
    sock.settimeout(timeout)
    try:
        return sock.recv(65536) == b""
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False


class Stream:
    """What stream_until_answered saw: bytes sent, bytes received, and whether the agent ended
    the connection (False: it went quiet instead)."""

    def __init__(self, sent, received, ended):
        self.sent = sent
        self.received = received
        self.ended = ended

    def reply(self):
        """The reply received, as (status, body)."""
        head, _, body = self.received.partition(b"\r\n\r\n")
        status = int(head.split(b" ", 2)[1]) if head.startswith(b"HTTP/") else None
        return status, body


def stream_until_answered(start, filler, most, timeout=30.0, port=AGENT_PORT):
    """Sends start, then filler over and over, until the agent answers, the connection fails,
    or most bytes have gone; then reads until the agent ends the connection or says nothing
    more for timeout seconds."""
    with socket.create_connection((AGENT_HOST, port), timeout=timeout) as s:
        s.setblocking(False)
        pending, sent, received, sending = start, 0, b"", True
        while True:
            readable, writable, _ = select.select([s], [s] if sending else [], [], timeout)
            if not readable and not writable:
                return Stream(sent, received, False)
            if readable:
                try:
                    chunk = s.recv(65536)
                except ConnectionResetError:
                    return Stream(sent, received, True)
                if not chunk:
                    return Stream(sent, received, True)
                received += chunk
                sending = False  # answered: nothing more is sent
                continue
            try:
                n = s.send(pending)
            except BlockingIOError:
                continue
            except (BrokenPipeError, ConnectionResetError):
                sending = False
                continue
            sent += n
            pending = pending[n:] or filler
            sending = sent < most


class EventStream:
    """A POST answered with text/event-stream, read event by event as it comes (the live
    weight). Not a stream: `reply` is the whole JSON reply and next() gives nothing."""

    def __init__(self, path, body, timeout=30.0, port=AGENT_PORT):
        self.conn = http.client.HTTPConnection(AGENT_HOST, port, timeout=timeout)
        self.conn.request("POST", path, body=json.dumps(body).encode("utf-8"),
                          headers={"Content-Type": "application/json"})
        # The response takes the socket over when the reply closes the connection.
        self.sock = self.conn.sock
        self.response = self.conn.getresponse()
        self.status = self.response.status
        self.content_type = self.response.getheader("Content-Type") or ""
        self.reply = None
        if not self.content_type.startswith("text/event-stream"):
            self.reply = Reply(self.status, self.response.getheaders(), self.response.read())
            self.close()

    def next(self, timeout=30.0):
        """("data", the event's JSON) or ("comment", its text), in the order they come; None
        once the stream has ended. Raises socket.timeout when nothing whole comes in time."""
        if self.reply is not None or self.response.isclosed():
            return None
        self.sock.settimeout(timeout)
        lines = []
        while True:
            line = self.response.readline()
            if not line:
                return None
            line = line.decode("utf-8").rstrip("\n")
            if line:
                lines.append(line)
                continue
            if not lines:
                continue
            block = lines
            if block[0].startswith("data: "):
                return "data", json.loads(block[0][len("data: "):])
            return "comment", block[0]

    def data_until(self, done, timeout=10.0):
        """The events' data until `done(data)` holds (that one included), comments skipped;
        fails when the stream ends or says nothing useful within `timeout`."""
        seen = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            event = self.next(timeout=max(0.1, deadline - time.monotonic()))
            assert event is not None, f"the stream ended after {seen}"
            kind, value = event
            if kind == "data":
                seen.append(value)
                if done(value):
                    return seen
        raise AssertionError(f"not seen within {timeout} s: {seen}")

    def close(self):
        """The client goes away: the connection is closed at once."""
        self.response.close()
        self.conn.close()
        try:
            self.sock.close()
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

"""A receipt printer on a TCP port, as the spooler's socket device or the agent itself (as a
network printer) sees it, or on a pseudo-terminal, as the agent sees a serial printer on the COM
port mapped to it (SerialCapturePrinter).

Each connection's bytes are one received document, but for the real-time status requests
(DLE EOT 1, 2 and 4), which it answers as a printer does, in the order asked, by its status:
"ready", "paper_low", "paper_out", "cover_open", "offline", or "silent" (it never answers). A
connection that only asked for status is no document. A serial line has no connections: there a
document ends with the questions after it (DLE EOT 1, 2 and 4, answered first), or when the line
has been quiet for half a second. `set_drawer` opens or closes the cash drawer on its kick-out
connector: pin 3 reads high while it is open (bit 2 of the answer to DLE EOT 1), or while it is
closed for a drawer wired the other way. `set_pace` makes it a slow printer: one
that takes its bytes in only as fast as it prints them (a small receive buffer, read at a rate),
or one whose answers to some requests come late (a Wi-Fi printer in power save). Documents are kept in memory and, when a folder is
given, written there as doc-0001.bin, doc-0002.bin, ... `render` shows a document as readable
text: ESC/POS commands named in brackets, text decoded from the selected code page.

    python3 -m till.capture_printer [--port 9100] [--folder DIR]   listen, show each document
    python3 -m till.capture_printer --serial [--folder DIR]         the same on a pseudo-terminal
    python3 -m till.capture_printer render FILE...                  show stored documents
"""
import argparse
import os
import queue
import select
import socket
import socketserver
import sys
import termios
import threading
import time
import tty
from pathlib import Path

from .com_port import ComPortDevice

# ESC t n numbers and the Python codecs that decode them; the printer's power-on table is PC437.
CODE_PAGES = {0: "cp437", 12: "cp857", 13: "cp857", 61: "cp857", 48: "cp1254", 16: "cp1252",
              17: "cp866", 19: "cp858"}

ALIGN = {0: "left", 1: "centre", 2: "right", 48: "left", 49: "centre", 50: "right"}


# The answers to DLE EOT 1 (printer), 2 (offline cause) and 4 (roll paper sensor) per status.
STATUS_ANSWERS = {
    "ready": {1: 0x12, 2: 0x12, 4: 0x12},
    "paper_low": {1: 0x12, 2: 0x12, 4: 0x1E},
    "paper_out": {1: 0x1A, 2: 0x32, 4: 0x72},
    "cover_open": {1: 0x1A, 2: 0x16, 4: 0x12},
    "offline": {1: 0x1A, 2: 0x12, 4: 0x12},
    "silent": {},
}
DLE_EOT = b"\x10\x04"
# Bit 2 of the answer to DLE EOT 1: the drawer kick-out connector's pin 3 reads high.
DRAWER_PIN_HIGH = 0x04

# GS k's symbologies of its second form (the data's length follows m).
BARCODES = {65: "UPC-A", 66: "UPC-E", 67: "EAN-13", 68: "EAN-8", 69: "Code 39", 70: "ITF",
            71: "CODABAR", 72: "Code 93", 73: "Code 128"}


def _byte(data, i):
    return data[i] if i < len(data) else None


def _barcode_text(m, data):
    """What a barcode holds, as people read it: Code 128 without its code set and escapes."""
    text = data.decode("latin-1")
    if m == 73 and text.startswith("{B"):
        text = text[2:].replace("{{", "{")
    return text


def _two_dimensional(data, i, qr):
    """GS ( k at i: (name, size); `qr` keeps the stored QR text between the calls."""
    if i + 4 >= len(data):
        return None, len(data) - i
    size = 5 + data[i + 3] + 256 * data[i + 4]
    body = data[i + 5:i + size]
    if len(body) < 2 or body[0] != 0x31:
        return "GS ( k 0x%02X" % (body[0] if body else 0), size
    fn = body[1]
    if fn == 80:
        qr["data"] = bytes(body[3:])
        return "GS ( k QR store %d bytes" % (len(body) - 3), size
    if fn == 81:
        return "QR %s" % qr.get("data", b"").decode("utf-8", errors="replace"), size
    n = body[2] if len(body) > 2 else 0
    if fn == 65:
        return "GS ( k QR model %d" % (n - 48), size
    if fn == 67:
        return "GS ( k QR module %d dots" % n, size
    if fn == 69 and 48 <= n <= 51:
        return "GS ( k QR level %s" % "LMQH"[n - 48], size
    return "GS ( k QR function %d" % fn, size


def parse(data):
    """The document as a list of ("cmd", name, raw bytes), ("text", str) and ("image", width,
    height) items; a QR code and a barcode are commands named by what they hold."""
    items = []
    codec = CODE_PAGES[0]
    text = bytearray()
    qr = {}

    def flush():
        if text:
            items.append(("text", bytes(text).decode(codec, errors="replace")))
            text.clear()

    i = 0
    while i < len(data):
        b = data[i]
        if b == 0x1B or b == 0x1D:
            flush()
            c = _byte(data, i + 1)
            n = _byte(data, i + 2)
            name, size = None, 2
            if b == 0x1B:
                if c == 0x40:
                    name = "ESC @ init"
                elif c == 0x70 and i + 4 < len(data):
                    name = "ESC p %d %d %d drawer pulse" % (data[i + 2], data[i + 3], data[i + 4])
                    size = 5
                elif c == 0x74 and n is not None:
                    codec = CODE_PAGES.get(n, codec)
                    name, size = "ESC t %d code page %s" % (n, CODE_PAGES.get(n, "unknown")), 3
                elif c == 0x61 and n is not None:
                    name, size = "ESC a %d align %s" % (n, ALIGN.get(n, "?")), 3
                elif c == 0x45 and n is not None:
                    name, size = "ESC E %d bold %s" % (n, "on" if n & 1 else "off"), 3
                elif c == 0x64 and n is not None:
                    name, size = "ESC d %d feed %d lines" % (n, n), 3
                elif c == 0x2D and n is not None:
                    name, size = "ESC - %d underline %s" % (n, "on" if n % 48 else "off"), 3
            else:
                if c == 0x21 and n is not None:
                    name, size = "GS ! 0x%02X size %s" % (n, "normal" if n == 0 else "x%d/x%d" % (
                        (n >> 4) + 1, (n & 15) + 1)), 3
                elif c == 0x56 and n is not None:
                    if n in (65, 66) and i + 3 < len(data):
                        name, size = "GS V %d %d cut" % (n, data[i + 3]), 4
                    else:
                        name, size = "GS V %d cut" % n, 3
                elif c == 0x42 and n is not None:
                    name, size = "GS B %d reverse %s" % (n, "on" if n & 1 else "off"), 3
                elif c in (0x68, 0x77, 0x48, 0x66) and n is not None:
                    what = {0x68: "h %d bar height", 0x77: "w %d module width",
                            0x48: "H %d readable text", 0x66: "f %d readable text font"}[c]
                    name, size = "GS " + what % n, 3
                elif c == 0x6B and n is not None and n >= 65 and i + 3 < len(data):
                    length = data[i + 3]
                    code = bytes(data[i + 4:i + 4 + length])
                    name = "%s %s" % (BARCODES.get(n, "GS k %d" % n), _barcode_text(n, code))
                    size = 4 + length
                elif c == 0x28 and n == 0x6B:
                    name, size = _two_dimensional(data, i, qr)
                elif c == 0x76 and n == 0x30 and i + 7 < len(data):
                    across = data[i + 4] + 256 * data[i + 5]
                    rows = data[i + 6] + 256 * data[i + 7]
                    items.append(("image", across * 8, rows))
                    i += 8 + across * rows
                    continue
            if name is None:
                name, size = "%s 0x%02X" % ("ESC" if b == 0x1B else "GS", c if c is not None else 0), 2
            items.append(("cmd", name, bytes(data[i:i + size])))
            i += size
        elif b == 0x0A:
            flush()
            items.append(("text", "\n"))
            i += 1
        else:
            text.append(b)
            i += 1
    flush()
    return items


def render(data):
    """Readable text of one document; a picture sent in bands shows as one."""
    out = []
    items = parse(data)
    for k, item in enumerate(items):
        if item[0] == "image":
            if k > 0 and items[k - 1][0] == "image" and items[k - 1][1] == item[1]:
                continue
            height = item[2]
            for later in items[k + 1:]:
                if later[0] != "image" or later[1] != item[1]:
                    break
                height += later[2]
            out.append("[resim %d×%d]" % (item[1], height))
        elif item[0] == "cmd":
            out.append("[%s]" % item[1])
        else:
            out.append(item[1])
    return "".join(out)


def text_of(data):
    """Only the printed text, each line ending with a line feed."""
    return "".join(item[1] for item in parse(data) if item[0] == "text")


class _DocumentServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, address, printer):
        self.printer = printer
        super().__init__(address, _DocumentHandler)

    def server_bind(self):
        # A printer's receive buffer is a few kilobytes: with it, the sender sees the printer take
        # its bytes at the printer's own pace (set before listening, so the window is that small).
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        super().server_bind()


class _Answers:
    """A connection's answers, sent in the order their requests came, each no sooner than its
    delay after its request; `send(bytes)` writes them, raising OSError once it cannot."""

    def __init__(self, send):
        self.send = send
        self.queue = queue.Queue()
        self.thread = threading.Thread(target=self._send, daemon=True)
        self.thread.start()

    def put(self, byte, delay):
        self.queue.put((time.monotonic() + delay, byte))

    def _send(self):
        while True:
            item = self.queue.get()
            if item is None:
                return
            due, byte = item
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            try:
                self.send(bytes([byte]))
            except OSError:
                return

    def close(self):
        self.queue.put(None)
        self.thread.join(timeout=10)


class _Intake:
    """Bytes as the printer takes them in: the document's bytes, and the status requests among
    them answered as they come (a request may arrive in pieces)."""

    def __init__(self, printer, answers):
        self.printer = printer
        self.answers = answers
        self.data = bytearray()
        self.pending = bytearray()
        self.asked = False

    def feed(self, chunk, after_request=None):
        """Takes `chunk` in; `after_request(n)` is called once request n has been answered."""
        pending = self.pending
        pending += chunk
        while True:
            at = pending.find(DLE_EOT)
            if at < 0 or at + 2 >= len(pending):
                keep = len(pending) if at >= 0 else (1 if pending.endswith(b"\x10") else 0)
                self.data += pending[:len(pending) - keep]
                del pending[:len(pending) - keep]
                return
            self.data += pending[:at]
            self.asked = True
            request = pending[at + 2]
            answer = self.printer.answer(request, receipt_seen=bool(self.data))
            del pending[:at + 3]
            if answer is not None:
                self.answers.put(answer, self.printer.answer_delays.get(request, 0))
            if after_request:
                after_request(request)

    def take_document(self, with_pending=True):
        """The bytes taken in so far (those still in a piece of a request too, unless
        `with_pending` is false), from now on none."""
        data = bytes(self.data + self.pending) if with_pending else bytes(self.data)
        self.data.clear()
        if with_pending:
            self.pending.clear()
        self.asked = False
        return data


class _DocumentHandler(socketserver.BaseRequestHandler):
    """One connection: every byte until the sender closes it is one document, but for the
    status requests, answered as they come."""

    def handle(self):
        printer = self.server.printer
        self.opened = time.monotonic()
        answers = _Answers(self.request.sendall)
        try:
            self._take(printer, _Intake(printer, answers))
        finally:
            answers.close()

    def _take(self, printer, intake):
        rate = printer.takes_per_second
        started = time.monotonic()
        taken = 0
        while True:
            if rate:
                # No faster than its rate: the bytes beyond it wait in the sender's buffers.
                ahead = taken / rate - (time.monotonic() - started)
                if ahead > 0:
                    time.sleep(ahead)
            try:
                chunk = self.request.recv(256 if rate else 65536)
            except OSError:
                break
            if not chunk:
                break
            taken += len(chunk)
            intake.feed(chunk)
        asked = intake.asked
        data = intake.take_document()
        # A connection that only asked how the printer is prints nothing.
        if data or not asked:
            printer._store(data, time.monotonic() - self.opened)


class CapturePrinter:
    """Listens on 127.0.0.1:port in a thread of its own; stop() closes it."""

    def __init__(self, port=9100, folder=None, on_document=None):
        self.port = port
        self.folder = Path(folder) if folder else None
        self.on_document = on_document
        self.documents = []
        # Each document's connection, from its start to the sender's close (seconds): what a
        # benchmark compares senders by, seen from the printer's side.
        self.connection_seconds = []
        self.status = "ready"
        # The status it turns to once a receipt's bytes have come: a fault during the receipt.
        self.status_after_receipt = None
        self.takes_per_second = None  # None: as fast as they come
        self.answer_delays = {}  # request number -> seconds its answer comes late
        self.status_requests = 0
        self.drawer_open = False
        self.drawer_pin_high_when_open = True
        self._cond = threading.Condition()
        self._server = None
        self._thread = None

    def start(self):
        self._server = _DocumentServer(("127.0.0.1", self.port), self)
        self.port = self._server.server_address[1]
        if self.folder:
            self.folder.mkdir(parents=True, exist_ok=True)
        # A short poll: stop() waits for the loop to see it.
        self._thread = threading.Thread(target=self._server.serve_forever, args=(0.05,),
                                        daemon=True)
        self._thread.start()
        return self

    def _store(self, data, seconds=None):
        # Stored before the connection closes: the sender counts the document as delivered
        # only once it sees the close. The file is written before waiters hear of it.
        with self._cond:
            number = len(self.documents) + 1
            if self.folder:
                (self.folder / ("doc-%04d.bin" % number)).write_bytes(data)
            self.documents.append(data)
            self.connection_seconds.append(seconds)
            self._cond.notify_all()
        if self.on_document:
            self.on_document(number, data)

    def set_status(self, status, after_receipt=None):
        """How it answers status requests from now on; `after_receipt`, how it answers them
        once a receipt's bytes have come on a connection."""
        if status not in STATUS_ANSWERS or (after_receipt and after_receipt not in STATUS_ANSWERS):
            raise ValueError(f"unknown printer status {status!r}")
        with self._cond:
            self.status = status
            self.status_after_receipt = after_receipt

    def set_pace(self, takes_per_second=None, answer_delays=None):
        """A slow printer from now on: it takes in `takes_per_second` bytes a second (None: as
        fast as they come), and answers request n `answer_delays[n]` seconds late."""
        with self._cond:
            self.takes_per_second = takes_per_second
            self.answer_delays = dict(answer_delays or {})

    def answer(self, request, receipt_seen):
        """The byte it answers DLE EOT `request` with, None for no answer."""
        with self._cond:
            self.status_requests += 1
            status = self.status
            if receipt_seen and self.status_after_receipt:
                status = self.status_after_receipt
            answer = STATUS_ANSWERS[status].get(request)
            if answer is not None and request == 1 and \
                    self.drawer_open == self.drawer_pin_high_when_open:
                answer |= DRAWER_PIN_HIGH
            return answer

    def set_drawer(self, is_open, pin_high_when_open=True):
        """The cash drawer open or closed from now on, its switch pulling pin 3 high when open
        (or low, for `pin_high_when_open` False)."""
        with self._cond:
            self.drawer_open = is_open
            self.drawer_pin_high_when_open = pin_high_when_open

    def wait_for(self, count, timeout=30.0):
        """Waits until at least `count` documents have arrived; returns all of them."""
        with self._cond:
            self._cond.wait_for(lambda: len(self.documents) >= count, timeout)
            return list(self.documents)

    def clear(self):
        with self._cond:
            self.documents.clear()
            self.connection_seconds.clear()

    def stop(self):
        if self._server:
            self._server.shutdown()
            self._server.server_close()
            self._server = None
        if self._thread:
            self._thread.join(timeout=5)
            self._thread = None


class SerialCapturePrinter(CapturePrinter, ComPortDevice):
    """The same printer on a pseudo-terminal (its slave side `pty`, which attach() makes a COM
    port of a Wine prefix), read by a thread of its own. Every byte that came over the line is
    kept as well (line_bytes(), status requests included), and line_settings() tells what the
    other side last set the line to."""

    QUIET = 0.5  # seconds without a byte that end a document no questions followed

    def __init__(self, folder=None, on_document=None):
        super().__init__(port=None, folder=folder, on_document=on_document)
        self.pty = None
        self.com = None
        self.device = None
        self._line = bytearray()
        self._master = self._slave = None
        self._stopping = threading.Event()

    def start(self):
        self._master, self._slave = os.openpty()
        tty.setraw(self._slave)  # no echo, no line editing, bytes as they are
        os.set_blocking(self._master, False)
        self.pty = os.ttyname(self._slave)
        if self.folder:
            self.folder.mkdir(parents=True, exist_ok=True)
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        return self

    def _send(self, data):
        os.write(self._master, data)

    def _run(self):
        answers = _Answers(self._send)
        intake = _Intake(self, answers)

        def asked(request):
            # DLE EOT 4 closes the questions that follow a job's bytes: the document ends there.
            if request == 4 and intake.data:
                self._store(intake.take_document(with_pending=False))

        last = time.monotonic()
        try:
            while not self._stopping.is_set():
                ready, _, _ = select.select([self._master], [], [], 0.05)
                chunk = b""
                if ready:
                    try:
                        chunk = os.read(self._master, 4096)
                    except (BlockingIOError, OSError):
                        chunk = b""
                if chunk:
                    with self._cond:
                        self._line += chunk
                        self._cond.notify_all()
                    intake.feed(chunk, asked)
                    last = time.monotonic()
                elif (intake.data or intake.pending) and time.monotonic() - last >= self.QUIET:
                    self._store(intake.take_document())
        finally:
            answers.close()

    def line_bytes(self):
        """Every byte that came over the line since the last clear()."""
        with self._cond:
            return bytes(self._line)

    def line_settings(self):
        """(input speed, output speed, control flags) of the line as last set."""
        attributes = termios.tcgetattr(self._slave)
        return attributes[4], attributes[5], attributes[2]

    def clear(self):
        with self._cond:
            self.documents.clear()
            self.connection_seconds.clear()
            self._line.clear()

    def attach(self, prefix, com, device=r"\Device\DravokPrinter0"):
        return super().attach(prefix, com, device)

    def stop(self):
        self._stopping.set()
        if self._thread:
            self._thread.join(timeout=5)
            self._thread = None
        for fd in (self._master, self._slave):
            if fd is not None:
                os.close(fd)
        self._master = self._slave = None


def main(argv):
    if argv[:1] == ["render"]:
        for name in argv[1:]:
            print("== %s" % name)
            print(render(Path(name).read_bytes()))
        return 0
    p = argparse.ArgumentParser(prog="python3 -m till.capture_printer",
                                description="Receipt printer on a TCP port or a pseudo-terminal "
                                            "(ESC/POS capture).")
    p.add_argument("--port", type=int, default=9100)
    p.add_argument("--serial", action="store_true", help="on a pseudo-terminal, not a TCP port")
    p.add_argument("--folder", help="where to store each document")
    args = p.parse_args(argv)

    def show(number, data):
        print("== belge %d (%d bayt)\n%s" % (number, len(data), render(data)), flush=True)

    if args.serial:
        printer = SerialCapturePrinter(args.folder, on_document=show).start()
        print("yazıcı dinliyor: %s" % printer.pty, flush=True)
    else:
        printer = CapturePrinter(args.port, args.folder, on_document=show).start()
        print("yazıcı dinliyor: 127.0.0.1:%d" % printer.port, flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        printer.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

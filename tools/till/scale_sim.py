"""A serial weighing scale on a pseudo-terminal, for the demo and the end-to-end tests.

It answers like the scales found at tills: the prompts W, P CR LF, SI CR LF, S CR LF, the ENQ /
ACK / DC1 handshake and the Dibal ENQ W ETX prompt, or it streams readings without a pause (a
window that ends mid-line cuts the last reading). Readings come in the reply styles of common
scale families:

  csv      "ST,GS,+0001.234kg" CR LF   (US when unsteady, OL,GS when overloaded)
  sics     "S S     1.234 kg" CR LF    ("S D" when unsteady, "S +" when overloaded)
  framed   STX " +0001.234kg" ETX      ("?" in place of the space when unsteady, STX OVER ETX)
  implied  "ST,+001234" CR LF          (no decimal separator: three implied decimals)

Control it through JSON lines on a TCP port (one reply line each):
  {"cmd": "set", "value": 1.234, "unit": "kg", "stable": true, "overload": false,
   "style": "csv", "stream": false, "silent": false, "ack": true,
   "delay_ms": 20, "split_ms": 0, "period_ms": 0}   any subset
  (delay_ms: the pause before each answer; split_ms: a pause in the middle of each reading, so
  it arrives in two pieces; period_ms: the pause between two lines of a stream)
  {"cmd": "settle", "values": [0.4, 0.9, 1.25], "every_ms": 300}
      shows each value in turn, unsteady, every_ms apart, and the last one steady: goods put on
      the scale, settling (the reply comes at once; the values follow in the background)
  {"cmd": "sent"}  -> {"ok": true, "first_sent": <time.monotonic() when the first reading of
      the value now shown had been sent whole, or null>}  (for measuring what follows it)
  {"cmd": "received"}  -> {"ok": true, "hex": "<every byte received since the last clear>"}
  {"cmd": "clear"}
  {"cmd": "state"}

On start it prints one JSON line: {"pty": "/dev/pts/N", "control": PORT}.
"""
import argparse
import contextlib
import json
import os
import select
import signal
import socketserver
import sys
import threading
import time
import tty

STX, ETX, ENQ, ACK, DC1 = b"\x02", b"\x03", b"\x05", b"\x06", b"\x11"
LB_PER_KG = 1 / 0.45359237
STYLES = ("csv", "sics", "framed", "implied")
UNITS = ("kg", "g", "lb")
SETTINGS = ("value", "unit", "stable", "overload", "style", "stream", "silent", "ack",
            "delay_ms", "split_ms", "period_ms")


class Scale:
    """What the scale shows and how it talks; shared by the line and the control threads."""

    def __init__(self, baud=9600, **settings):
        self.lock = threading.Lock()
        # Held while the line thread decides to talk and talks: a change of settings waits for
        # the reading in flight, so a scale just made silent sends no tail of a line afterwards.
        self.talking = threading.Lock()
        self.value = 0.0
        self.unit = "kg"
        self.stable = True
        self.overload = False
        self.style = "csv"
        self.stream = False
        self.silent = False
        self.ack = True
        self.delay_ms = 20
        self.split_ms = 0
        self.period_ms = 0
        self.baud = baud
        self.received = bytearray()
        self.first_sent = None  # when the first reading of the value shown went out whole
        self.waiting = 0  # changes of settings waiting for the line thread's turn to end
        self.settling = None  # the thread of a settle command under way
        self.set(**settings)

    def set(self, **settings):
        with self.lock:
            for key, value in settings.items():
                if key == "style" and value not in STYLES:
                    raise ValueError(f"unknown style {value!r}")
                if key == "unit" and value not in UNITS:
                    raise ValueError(f"unknown unit {value!r}")
                if key not in SETTINGS:
                    raise ValueError(f"unknown setting {key!r}")
                setattr(self, key, float(value) if key == "value" else value)
            if {"value", "unit", "stable", "overload", "style"} & settings.keys():
                self.first_sent = None

    @contextlib.contextmanager
    def turn(self):
        """The talking lock for a change of settings. A lock alone is not fair: a line thread
        that answers prompts back to back would take it again and again, so it lets a waiting
        change in between two of its turns (yield_turn)."""
        with self.lock:
            self.waiting += 1
        try:
            with self.talking:
                yield
        finally:
            with self.lock:
                self.waiting -= 1

    def yield_turn(self):
        """The line thread, between two turns of its own: waits while changes are waiting."""
        while True:
            with self.lock:
                if not self.waiting:
                    return
            time.sleep(0.0005)

    def settle(self, values, every_ms):
        """Each value in turn, unsteady, then the last one steady, in the background; a settle
        under way is waited for first."""
        values = [float(v) for v in values]
        if not values:
            raise ValueError("settle needs values")

        def run():
            for i, value in enumerate(values):
                last = i == len(values) - 1
                with self.turn():
                    self.set(value=value, stable=last)
                if not last:
                    time.sleep(every_ms / 1000)

        if self.settling is not None:
            self.settling.join()
        self.settling = threading.Thread(target=run, daemon=True)
        self.settling.start()

    def sent(self, at):
        with self.lock:
            if self.first_sent is None:
                self.first_sent = at

    def state(self):
        with self.lock:
            return {k: getattr(self, k) for k in SETTINGS}

    def reading(self):
        """One reading in the current style, as the scale sends it."""
        with self.lock:
            value, unit, stable, overload, style = (self.value, self.unit, self.stable,
                                                    self.overload, self.style)
        sign = "-" if value < 0 else "+"
        places = 0 if unit == "g" else 3
        number = f"{abs(value):.{places}f}"
        if style == "csv":
            if overload:
                return b"OL,GS,+------" + unit.encode() + b"\r\n"
            status = "ST" if stable else "US"
            return f"{status},GS,{sign}{number.zfill(8)}{unit}\r\n".encode()
        if style == "sics":
            if overload:
                return b"S +\r\n"
            status = "S" if stable else "D"
            signed = ("-" if value < 0 else "") + number
            return f"S {status} {signed:>10} {unit}\r\n".encode()
        if style == "framed":
            if overload:
                return STX + b"OVER" + ETX
            status = " " if stable else "?"
            return STX + f"{status}{sign}{number.zfill(8)}{unit}".encode() + ETX
        # implied: the digits alone, three decimals understood.
        status = "ST" if stable else "US"
        digits = f"{round(abs(value) * 1000):06d}"
        return f"{status},{sign}{digits}\r\n".encode()


class Line:
    """The scale's end of the pseudo-terminal: reads prompts, answers, streams."""

    # Prompts, longest first so ENQ W ETX is not taken for a lone ENQ.
    PROMPTS = (ENQ + b"W" + ETX, b"SI\r\n", b"P\r\n", b"S\r\n", b"W", ENQ, DC1)

    def __init__(self, scale):
        self.scale = scale
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)  # no echo, no line editing, bytes as they are
        os.set_blocking(self.master, False)
        self.path = os.ttyname(self.slave)
        self.pending = bytearray()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def start(self):
        self.thread.start()
        return self

    def stop(self):
        self.stopping.set()
        self.thread.join(timeout=5)
        os.close(self.master)
        os.close(self.slave)

    def send(self, data):
        """Writes at the line's pace (about one byte per millisecond at 9600 baud); bytes that
        find the buffer full are lost, as on a real line with nobody listening. Answers when the
        last bytes went out (time.monotonic()), None when none did."""
        per_byte = 10.0 / max(self.scale.baud, 300)
        chunk = 8
        written = None
        for i in range(0, len(data), chunk):
            if self.stopping.is_set():
                return written
            part = data[i:i + chunk]
            try:
                os.write(self.master, part)
            except (BlockingIOError, OSError):
                return written
            written = time.monotonic()
            time.sleep(per_byte * len(part))
        return written

    def answer(self, prompt):
        state = self.scale.state()
        if state["silent"]:
            return
        time.sleep(state["delay_ms"] / 1000)  # the scale thinks a little
        if prompt == ENQ:
            if state["ack"]:
                self.send(ACK)
            return
        self.send_reading(state)

    def send_reading(self, state):
        reading = self.scale.reading()
        if state["split_ms"]:
            half = len(reading) // 2
            self.send(reading[:half])
            time.sleep(state["split_ms"] / 1000)
            reading = reading[half:]
        written = self.send(reading)
        if written is not None:
            self.scale.sent(written)

    def take_prompts(self, final):
        """Answers every complete prompt in what came; a byte that starts a longer prompt
        waits for the rest unless the line has gone quiet (final)."""
        while self.pending:
            data = bytes(self.pending)
            if not final and any(len(p) > len(data) and p.startswith(data)
                                 for p in self.PROMPTS):
                return
            for prompt in self.PROMPTS:
                if data.startswith(prompt):
                    del self.pending[:len(prompt)]
                    self.answer(prompt)
                    break
            else:
                del self.pending[:1]  # not a prompt this scale knows

    def run(self):
        last_input = 0.0
        while not self.stopping.is_set():
            ready, _, _ = select.select([self.master], [], [], 0.01)
            if ready:
                try:
                    data = os.read(self.master, 4096)
                except (BlockingIOError, OSError):
                    data = b""
                if data:
                    with self.scale.lock:
                        self.scale.received += data
                    self.pending += data
                    last_input = time.monotonic()
                    with self.scale.talking:
                        self.take_prompts(final=False)
                    self.scale.yield_turn()
                    continue
            with self.scale.talking:
                if self.pending and time.monotonic() - last_input > 0.03:
                    self.take_prompts(final=True)
                state = self.scale.state()
                if state["stream"] and not state["silent"]:
                    self.send_reading(state)
            self.scale.yield_turn()
            if state["stream"] and state["period_ms"]:
                self.stopping.wait(state["period_ms"] / 1000)


class Control(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, scale):
        self.scale = scale
        super().__init__(("127.0.0.1", port), ControlHandler)


class ControlHandler(socketserver.StreamRequestHandler):
    def handle(self):
        scale = self.server.scale
        for raw in self.rfile:
            try:
                msg = json.loads(raw)
                cmd = msg.pop("cmd", None)
                if cmd == "set":
                    with scale.turn():
                        scale.set(**msg)
                    reply = {"ok": True}
                elif cmd == "settle":
                    scale.settle(msg.get("values", []), msg.get("every_ms", 300))
                    reply = {"ok": True}
                elif cmd == "sent":
                    with scale.lock:
                        reply = {"ok": True, "first_sent": scale.first_sent}
                elif cmd == "received":
                    with scale.lock:
                        reply = {"ok": True, "hex": scale.received.hex()}
                elif cmd == "clear":
                    with scale.lock:
                        scale.received.clear()
                    reply = {"ok": True}
                elif cmd == "state":
                    reply = {"ok": True, **scale.state()}
                else:
                    reply = {"ok": False, "error": f"unknown command {cmd!r}"}
            except (ValueError, TypeError) as e:
                reply = {"ok": False, "error": str(e)}
            self.wfile.write((json.dumps(reply) + "\n").encode())
            self.wfile.flush()


def interrupted(signum, frame):
    raise KeyboardInterrupt


def main():
    ap = argparse.ArgumentParser(prog="python3 -m till.scale_sim",
                                 description=__doc__.splitlines()[0])
    ap.add_argument("--control", type=int, default=0, help="TCP control port (0: any free one)")
    ap.add_argument("--link", help="also make this path a symbolic link to the pseudo-terminal")
    ap.add_argument("--style", default="csv", choices=STYLES)
    ap.add_argument("--unit", default="kg", choices=UNITS)
    ap.add_argument("--value", type=float, default=1.234)
    ap.add_argument("--unstable", action="store_true")
    ap.add_argument("--stream", action="store_true", help="send readings without being asked")
    ap.add_argument("--baud", type=int, default=9600, help="pace of the replies")
    args = ap.parse_args()

    # A parent may have blocked these (the demo does, to wait for them): end cleanly on either.
    signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGINT, signal.SIGTERM})
    signal.signal(signal.SIGTERM, interrupted)

    scale = Scale(baud=args.baud, value=args.value, unit=args.unit, stable=not args.unstable,
                  style=args.style, stream=args.stream)
    line = Line(scale).start()
    if args.link:
        if os.path.lexists(args.link):
            os.unlink(args.link)
        os.symlink(line.path, args.link)
    control = Control(args.control, scale)
    print(json.dumps({"pty": line.path, "control": control.server_address[1]}), flush=True)
    try:
        control.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        control.server_close()
        line.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())

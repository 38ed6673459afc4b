"""The simulated serial scale (till.scale_sim) as a process, and its COM port in a Wine prefix."""
import json
import socket
import subprocess

from .com_port import ComPortDevice
from .process import module_command, stop_process

SCALE_COM = "COM7"  # the port the tests and the demo give the simulated scale


class ScaleSim(ComPortDevice):
    """One simulated scale on a pseudo-terminal of its own, driven over its control port."""

    def __init__(self, **options):
        self.options = options  # command-line options of the simulator, e.g. style="sics"
        self.proc = None
        self.pty = None
        self.control_port = None
        self._conn = None
        self._reader = None

    def start(self):
        args = []
        for key, value in self.options.items():
            if value is True:
                args.append(f"--{key}")
            elif value not in (None, False):
                args += [f"--{key}", str(value)]
        args, env = module_command("scale_sim", *args)
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, text=True, env=env)
        ready = json.loads(self.proc.stdout.readline())
        self.pty = ready["pty"]
        self.control_port = ready["control"]
        self._conn = socket.create_connection(("127.0.0.1", self.control_port), timeout=10)
        self._reader = self._conn.makefile("r", encoding="utf-8")
        return self

    def command(self, cmd, **fields):
        self._conn.sendall((json.dumps({"cmd": cmd, **fields}) + "\n").encode())
        reply = json.loads(self._reader.readline())
        if not reply.get("ok"):
            raise RuntimeError(f"scale simulator: {reply.get('error')}")
        return reply

    def set(self, **settings):
        """value, unit ("kg", "g", "lb"), stable, overload, style, stream, silent, ack."""
        self.command("set", **settings)

    def show(self, value, unit="kg", stable=True, overload=False):
        self.set(value=value, unit=unit, stable=stable, overload=overload)

    def settle(self, values, every_ms=300):
        """Shows each value in turn, unsteady, and the last one steady (in the background)."""
        self.command("settle", values=list(values), every_ms=every_ms)

    def first_sent(self):
        """time.monotonic() when the first reading of the value now shown had been sent whole
        (the clock is the system's, the same in this process), or None."""
        return self.command("sent")["first_sent"]

    def received(self):
        """Every byte the scale received since the last clear."""
        return bytes.fromhex(self.command("received")["hex"])

    def clear(self):
        self.command("clear")

    def attach(self, prefix, com=SCALE_COM, device=r"\Device\DravokScale0"):
        return super().attach(prefix, com, device)

    def stop(self):
        if self._conn is not None:
            self._reader.close()
            self._conn.close()
            self._conn = None
        if self.proc is not None:
            stop_process(self.proc)
            self.proc = None

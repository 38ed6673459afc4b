"""The bridge program (pos-kopru) as the agent runs it: in a folder of its own beside
PCPOSOKC, with its standard input and output as pipes, natively or under Wine.

    k = Kopru.native(NATIVE_BUILD)          # or Kopru.wine(WINDOWS_BUILD, prefix)
    k.start()                               # "servis"
    reply = k.ask({"action": "test", ...})  # one line out, one line back
    k.close_input(); k.wait()
"""
import json
import os
import select
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

from .process import close_streams, end_process


class Kopru:
    def __init__(self, exe, library, prefix=None):
        self.folder = Path(tempfile.mkdtemp(prefix="kopru-"))
        self.exe = self.folder / exe.name
        shutil.copy2(exe, self.exe)
        shutil.copy2(library, self.folder / library.name)
        self.prefix = prefix
        self.env = dict(prefix.env if prefix else os.environ)
        if prefix:
            # Wine sets LOCALAPPDATA from the prefix's profile, whatever the caller's value: the
            # prefix's own application folder is used, emptied first (one bridge at a time).
            self.local_appdata = prefix.local_appdata()
            shutil.rmtree(self.app_dir, ignore_errors=True)
        else:
            # The application folder lives under a local application-data folder of our own.
            self.local_appdata = self.folder / "LocalAppData"
            self.local_appdata.mkdir()
            self.env["LOCALAPPDATA"] = str(self.local_appdata)
        self.proc = None
        self._stderr = None
        self._buffer = b""

    @classmethod
    def native(cls, build):
        d = Path(build) / "bridge-program"
        return cls(d / "pos-kopru", d / "libPCPOSOKC.so")

    @classmethod
    def wine(cls, build, prefix):
        d = Path(build) / "bridge-program"
        return cls(d / "pos-kopru.exe", d / "PCPOSOKC.dll", prefix)

    @property
    def app_dir(self):
        return self.local_appdata / "Talvoren" / "Nimbrel"

    @property
    def log_path(self):
        return self.app_dir / "kopru.log"

    def log_text(self):
        return self.log_path.read_text(encoding="utf-8") if self.log_path.exists() else ""

    def command(self, *args):
        """The command line that runs the bridge with these arguments."""
        return (["wine"] if self.prefix else []) + [str(self.exe)] + list(args)

    def start(self, *args):
        cmd = self.command(*(args or ["servis"]))
        # Standard error (Wine's own messages too) is kept for the report of a bridge that ends.
        self._stderr = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self._stderr, env=self.env, cwd=self.folder)
        return self

    def stderr_text(self):
        self._stderr.seek(0)
        return self._stderr.read().decode("utf-8", "replace")

    def send_line(self, text):
        data = text.encode("utf-8") if isinstance(text, str) else text
        self.proc.stdin.write(data + b"\n")
        self.proc.stdin.flush()

    def read_line(self, timeout=60):
        """The next output line (bytes, line feed included), or None at end of output."""
        deadline = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while b"\n" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no reply line from the bridge")
            ready, _, _ = select.select([fd], [], [], left)
            if not ready:
                continue
            chunk = os.read(fd, 65536)
            if not chunk:
                rest, self._buffer = self._buffer, b""
                return rest or None
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return line + b"\n"

    def ask(self, request, timeout=60):
        self.send_line(json.dumps(request, ensure_ascii=False, separators=(",", ":"),
                                  sort_keys=True))
        line = self.read_line(timeout)
        if line is None:
            raise RuntimeError(f"the bridge ended (exit code {self.proc.wait(10)}); standard "
                               f"error:\n{self.stderr_text()[-2000:]}\nits log ends:\n"
                               f"{self.log_text()[-2000:]}")
        return json.loads(line)

    def close_input(self):
        self.proc.stdin.close()

    def wait(self, timeout=60):
        return self.proc.wait(timeout)

    def stop(self):
        """Ends the process if it still runs (its input closed: the polite stop), and removes
        its folder."""
        if self.proc is not None:
            end_process(self.proc, self.proc.stdin.close, timeout=30)
            close_streams(self.proc.stdin, self.proc.stdout, self._stderr)
            self.proc = None
        shutil.rmtree(self.folder, ignore_errors=True)

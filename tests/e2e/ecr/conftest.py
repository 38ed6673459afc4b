"""The PCPOSOKC library against the register simulator, driven through the bridge's seam by
ecr_probe: natively (libPCPOSOKC.so) and under Wine (PCPOSOKC.dll)."""
import json
import os
import subprocess

import pytest

from till.paths import NATIVE_BUILD, WINDOWS_BUILD
from till.process import close_streams, end_process, made_by
from till.register import RegisterSim

TIMEOUT_MS = 1500  # the library's time-out for every exchange in these tests


class Probe:
    """One ecr_probe process: one library object, commands in, answers out."""

    def __init__(self, args, env, to_library_path):
        self.to_library_path = to_library_path
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env)

    def do(self, op, **kw):
        self.proc.stdin.write((json.dumps(dict(kw, op=op)) + "\n").encode("utf-8"))
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError(f"ecr_probe ended (exit code {self.proc.wait(10)})")
        return json.loads(line)

    def send(self, tag, fields=None, items=None):
        return self.do("send", tag=tag, fields=fields or {}, items=items or [])

    def log_to(self, folder):
        return self.do("log", folder=self.to_library_path(folder))

    def open_tcp(self, port):
        return self.do("open", type=2, addr="127.0.0.1", port=port)["result"]

    def connect(self, port):
        """Open, echo and pair, as the bridge does."""
        assert self.open_tcp(port) == 0
        assert self.send("msgREQ_GMP3Echo")["result"] == 0
        assert self.send("msgREQ_GMP3Pair")["result"] == 0

    def stop(self):
        end_process(self.proc, self.proc.stdin.close, timeout=30)
        close_streams(self.proc.stdin, self.proc.stdout)


@pytest.fixture(params=["native", "wine"])
def platform(request):
    return request.param


@pytest.fixture
def make_probe(request, platform):
    """make_probe(**env) starts an ecr_probe on the platform under test."""

    def make(**extra_env):
        env = dict(os.environ, PCPOSOKC_TIMEOUT_MS=str(TIMEOUT_MS), **extra_env)
        if platform == "native":
            exe = NATIVE_BUILD / "bridge-program" / "ecr_probe"
            args, to_path = [str(exe)], str
        else:
            prefix = request.getfixturevalue("wine_prefix")
            exe = WINDOWS_BUILD / "bridge-program" / "ecr_probe.exe"
            env.update(prefix.env)
            env.update(extra_env)
            args = ["wine", str(exe)]
            to_path = lambda p: "Z:" + str(p).replace("/", "\\")  # noqa: E731
        if not exe.exists():
            pytest.fail(f"{exe} is missing: build the ecr_probe target")
        return Probe(args, env, to_path)

    yield from made_by(make)


@pytest.fixture
def sim(tmp_path):
    s = RegisterSim(journal=tmp_path / "journal.jsonl", cashiers={"1": "1234", "5": "Gizli-9731"})
    s.start()
    yield s
    s.stop()


@pytest.fixture
def timeout_ms():
    return TIMEOUT_MS
